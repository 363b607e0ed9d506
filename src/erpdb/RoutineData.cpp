/*
 * Holds the translations of raw database messages and the NLS settings as ordered lists. Each list
 * is built on the first call and then shared by reference, so callers must not expect a copy of
 * their own.
 */
#include "RoutineData.h"

namespace erpdb {

namespace {

const char *const kDuplicate = "Registro duplicado: já existe um registro com esta chave.";
// One sentence covers both directions, a missing parent (ORA-02291) and a parent that still has
// children (ORA-02292).
const char *const kForeignKey =
    "Registro relacionado: o registro referenciado não existe, ou há outros registros que dependem deste.";
const char *const kNotNull = "Campo obrigatório não informado: preencha todos os campos obrigatórios.";
const char *const kCheck = "Valor inválido: o dado informado não obedece às regras de validação do registro.";
const char *const kConnection = "Conexão com o banco de dados perdida: feche o sistema e entre novamente.";
const char *const kPermission = "Permissão negada: o usuário não tem acesso a esta operação no banco de dados.";

} // namespace

// Matching is by substring and case: "UNIQUE constraint failed: t.a" contains the third pattern
// and gives kDuplicate. Put a more specific pattern before a general one that it contains, or it
// is never reached.
const std::vector<ErrorTranslation> &errorTranslations()
{
    // The wordings of Oracle, PostgreSQL and SQLite for the same failure.
    static const std::vector<ErrorTranslation> rows{
        {"ORA-00001", kDuplicate},
        {"duplicate key value violates unique constraint", kDuplicate},
        {"UNIQUE constraint failed", kDuplicate},
        {"ORA-02291", kForeignKey},
        {"ORA-02292", kForeignKey},
        {"violates foreign key constraint", kForeignKey},
        {"FOREIGN KEY constraint failed", kForeignKey},
        {"ORA-01400", kNotNull},
        {"violates not-null constraint", kNotNull},
        {"NOT NULL constraint failed", kNotNull},
        {"ORA-02290", kCheck},
        {"violates check constraint", kCheck},
        {"CHECK constraint failed", kCheck},
        {"ORA-03113", kConnection},
        {"ORA-03114", kConnection},
        {"server closed the connection unexpectedly", kConnection},
        {"no connection to the server", kConnection},
        {"terminating connection", kConnection},
        {"ORA-01031", kPermission},
        {"permission denied", kPermission},
        {"attempt to write a readonly database", kPermission},
        {"access permission denied", kPermission},
    };
    return rows;
}

// The PostgreSQL routine prefixes each name with "talvo." and lowers it, so NLS_DATE_FORMAT
// becomes the setting talvo.nls_date_format. In ",." the decimal separator comes first, then the
// group separator.
const std::vector<NlsParameter> &nlsParameters()
{
    static const std::vector<NlsParameter> rows{
        {"NLS_LANGUAGE", "BRAZILIAN PORTUGUESE"},
        {"NLS_TERRITORY", "BRAZIL"},
        {"NLS_DATE_FORMAT", "DD/MM/YYYY"},
        {"NLS_NUMERIC_CHARACTERS", ",."},
    };
    return rows;
}

} // namespace erpdb
