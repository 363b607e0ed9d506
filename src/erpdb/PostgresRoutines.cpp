// The ERP's stored routines on PostgreSQL. A package routine is one routine in the
// package's schema (talvo.pkg_talvo.get_empresa -> talvo.pkg_talvo_get_empresa); the
// ERP's procedures are procedures (CALL), its functions are functions.
//
// Codes are bigint columns. The routines that take a code exist for bigint (the one
// that does the work, so that a column argument reaches the index as it is), numeric
// and double precision. A statement parameter bound as float8 can only reach a
// double precision argument (float8 has no implicit cast to numeric or bigint), an
// untyped one resolves to double precision (the preferred numeric type) and a numeric
// expression to numeric. A code with a fraction matches no row, as it would compared
// with the column.
#include "PostgresRoutines.h"

#include "RoutineData.h"

#include <cctype>
#include <cstdlib>

namespace erpdb::postgres {

namespace {

const char *const kSessionRoutines[] = {
    R"sql(CREATE PROCEDURE talvo.pkg_talvo_set_empresa(p_codigo_empresa numeric)
LANGUAGE plpgsql AS $$
BEGIN
  -- The current company is a setting of the session (kept until the session ends or
  -- a rolled-back transaction undoes it).
  PERFORM pg_catalog.set_config('talvo.empresa', coalesce(p_codigo_empresa::text, ''), false);
END
$$)sql",
    R"sql(CREATE PROCEDURE talvo.pkg_talvo_set_empresa(p_codigo_empresa double precision)
LANGUAGE plpgsql AS $$
BEGIN
  CALL talvo.pkg_talvo_set_empresa(p_codigo_empresa::numeric);
END
$$)sql",
    R"sql(CREATE FUNCTION talvo.pkg_talvo_get_empresa() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT nullif(pg_catalog.current_setting('talvo.empresa', true), '')::numeric
$$)sql",
};

const char *const kLookupRoutines[] = {
    // 1 when the session user (or everybody, '*') may see the company.
    R"sql(CREATE FUNCTION talvo.permissao_empresa(p_codigo_empresa bigint) RETURNS integer
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM talvo.usuario_empresa u
                            WHERE u.codigo_empresa = p_codigo_empresa
                              AND u.usuario IN (upper(session_user::text), '*'))
              THEN 1 ELSE 0 END
$$)sql",
    R"sql(CREATE FUNCTION talvo.permissao_empresa(p_codigo_empresa numeric) RETURNS integer
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN p_codigo_empresa <> trunc(p_codigo_empresa) THEN 0
              ELSE talvo.permissao_empresa(p_codigo_empresa::bigint) END
$$)sql",
    R"sql(CREATE FUNCTION talvo.permissao_empresa(p_codigo_empresa double precision) RETURNS integer
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN p_codigo_empresa <> trunc(p_codigo_empresa) THEN 0
              ELSE talvo.permissao_empresa(p_codigo_empresa::bigint) END
$$)sql",

    // 1 when the account has child accounts.
    R"sql(CREATE FUNCTION talvo_fis.pkg_conta_contabil_possui_filhos(p_codigo_conta bigint) RETURNS integer
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM talvo_fis.conta_contabil c
                            WHERE c.codigo_conta_pai = p_codigo_conta)
              THEN 1 ELSE 0 END
$$)sql",
    R"sql(CREATE FUNCTION talvo_fis.pkg_conta_contabil_possui_filhos(p_codigo_conta numeric) RETURNS integer
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN p_codigo_conta <> trunc(p_codigo_conta) THEN 0
              ELSE talvo_fis.pkg_conta_contabil_possui_filhos(p_codigo_conta::bigint) END
$$)sql",
    R"sql(CREATE FUNCTION talvo_fis.pkg_conta_contabil_possui_filhos(p_codigo_conta double precision) RETURNS integer
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN p_codigo_conta <> trunc(p_codigo_conta) THEN 0
              ELSE talvo_fis.pkg_conta_contabil_possui_filhos(p_codigo_conta::bigint) END
$$)sql",
};

// The cost routine's numeric and double precision forms: both wrap the bigint one.
const char *const kCostRoutineForms[] = {
    R"sql(CREATE FUNCTION talvo_mat.custo_medio(p_codigo_material numeric, p_data timestamp, p_codigo_empresa numeric)
RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN p_codigo_material <> trunc(p_codigo_material) OR p_codigo_empresa <> trunc(p_codigo_empresa)
              THEN 0
              ELSE talvo_mat.custo_medio(p_codigo_material::bigint, p_data, p_codigo_empresa::bigint) END
$$)sql",
    R"sql(CREATE FUNCTION talvo_mat.custo_medio(p_codigo_material double precision, p_data timestamp,
                                     p_codigo_empresa double precision)
RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN p_codigo_material <> trunc(p_codigo_material) OR p_codigo_empresa <> trunc(p_codigo_empresa)
              THEN 0
              ELSE talvo_mat.custo_medio(p_codigo_material::bigint, p_data, p_codigo_empresa::bigint) END
$$)sql",
};

const char *const kMessageRoutines[] = {
    // The user's wording of a raw database message: the sentence of the first pattern
    // found in it, or the message itself.
    R"sql(CREATE FUNCTION talvo.pkg_erro_mensagem_erro(p_mensagem text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT coalesce((SELECT t.mensagem::text FROM talvo.traducao_erro t
                    WHERE strpos(p_mensagem, t.padrao) > 0
                    ORDER BY t.ordem
                    LIMIT 1), p_mensagem)
$$)sql",

    R"sql(CREATE PROCEDURE talvo_fis.pkg_inconsistencia_contabil_grava_inconsistencia()
LANGUAGE sql AS $$
  INSERT INTO talvo_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT r.codigo_empresa, r.data, r.chave, r.especie, r.documento, r.descricao_erro
    FROM talvo_fis.inconsistencia_registro r
   ORDER BY r.id_registro
$$)sql",
    R"sql(CREATE PROCEDURE talvo_fis.pkg_inconsistencia_contabil_zera_inconsistencia()
LANGUAGE sql AS $$
  DELETE FROM talvo_fis.inconsistencia_registro
$$)sql",
};

// A failed on-line posting: the package records the inconsistency and the posting
// ends with the CTB_ONLINE error. The record is committed before the error is raised
// (the error rolls back the transaction it is raised in), so the later grava call
// finds it. Transaction control needs a top-level CALL outside a transaction block.
std::string contabilizaDocumento()
{
    return R"sql(CREATE PROCEDURE talvo_fis.pkg_contabilizacao_contabiliza_documento(
    p_codigo_empresa numeric, p_chave numeric, p_especie text, p_documento text, p_descricao_erro text)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO talvo_fis.inconsistencia_registro
         (id_registro, codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT coalesce(max(r.id_registro), 0) + 1, p_codigo_empresa, current_date, p_chave,
         p_especie, p_documento, p_descricao_erro
    FROM talvo_fis.inconsistencia_registro r;
  COMMIT;
  RAISE EXCEPTION '%', )sql" +
           quoteLiteral(kCtbOnlineMessage) + R"sql( || coalesce(p_descricao_erro, '');
END
$$)sql";
}

const char *const kContabilizaDocumentoFloat =
    R"sql(CREATE PROCEDURE talvo_fis.pkg_contabilizacao_contabiliza_documento(
    p_codigo_empresa double precision, p_chave double precision, p_especie text, p_documento text,
    p_descricao_erro text)
LANGUAGE plpgsql AS $$
BEGIN
  CALL talvo_fis.pkg_contabilizacao_contabiliza_documento(p_codigo_empresa::numeric, p_chave::numeric,
                                                          p_especie, p_documento, p_descricao_erro);
END
$$)sql";

// Session NLS settings: the date style for reading dates typed day first, and the
// settings themselves as talvo.nls_* session settings.
std::string setNlsParameters()
{
    std::string body = "  PERFORM pg_catalog.set_config('datestyle', 'ISO, DMY', false);\n";
    for (const auto &p : nlsParameters()) {
        std::string name = "talvo." + p.name;
        for (auto &ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        body += "  PERFORM pg_catalog.set_config(" + quoteLiteral(name) + ", " + quoteLiteral(p.value) + ", false);\n";
    }
    return "CREATE PROCEDURE talvo.set_nls_parameters()\nLANGUAGE plpgsql AS $$\nBEGIN\n" + body + "END\n$$";
}

} // namespace

std::string quoteLiteral(const std::string &text)
{
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    return out + "'";
}

// Average unit cost of a material for a company on a date: the cost of the latest daily
// cost row on or before that day (a time of day counts as the day), 0 when there is
// none. One probe of the covering index.
std::string costRoutineSql()
{
    return R"sql(CREATE OR REPLACE FUNCTION talvo_mat.custo_medio(p_codigo_material bigint, p_data timestamp,
                                                p_codigo_empresa bigint)
RETURNS numeric
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$
  SELECT coalesce((SELECT c.custo_medio FROM talvo_mat.custo_medio_diario c
                    WHERE c.codigo_empresa = p_codigo_empresa
                      AND c.codigo_material = p_codigo_material
                      AND c.data < date_trunc('day', p_data) + interval '1 day'
                    ORDER BY c.data DESC
                    LIMIT 1), 0)
$$)sql";
}

// The same routine as a function of the server, in the module built with the stand-in
// (src/erpdb/pgmodule): same answers, each (company, material)'s cost rows read once per
// statement.
std::string costRoutineC(const std::string &library)
{
    return R"sql(CREATE OR REPLACE FUNCTION talvo_mat.custo_medio(p_codigo_material bigint, p_data timestamp,
                                                p_codigo_empresa bigint)
RETURNS numeric
LANGUAGE c STABLE STRICT PARALLEL SAFE AS )sql" +
           quoteLiteral(library) + ", 'custo_medio'";
}

std::string costRoutineLibrary()
{
    if (const char *path = std::getenv("AUDITORIA_PG_CUSTO_MEDIO"); path && *path) return path;
#ifdef AUDITORIA_PG_CUSTO_MEDIO_LIBRARY
    return AUDITORIA_PG_CUSTO_MEDIO_LIBRARY;
#else
    return {};
#endif
}

std::vector<std::string> routineStatements()
{
    std::vector<std::string> out;
    for (const char *sql : kSessionRoutines) out.emplace_back(sql);
    out.push_back(setNlsParameters());
    for (const char *sql : kLookupRoutines) out.emplace_back(sql);
    out.push_back(costRoutineSql());
    for (const char *sql : kCostRoutineForms) out.emplace_back(sql);
    for (const char *sql : kMessageRoutines) out.emplace_back(sql);
    out.push_back(contabilizaDocumento());
    out.emplace_back(kContabilizaDocumentoFloat);
    return out;
}

} // namespace erpdb::postgres
