/*
 * Builds the fixed tables of a demo meat business: companies, warehouses, production lines,
 * accounts, classifications, and the product and material templates that tie them together. The
 * tables refer to each other by plain numbers and nothing here checks those references, so an id
 * changed in one table has to be changed wherever it is used. A template leads through its cells
 * to warehouses and production lines, through these to a company, and through family plus group to
 * a stock account. The table functions keep no shared state and can be called in any order; only
 * the suffix list is built once and kept.
 */
#include "Catalogue.h"

namespace erpdb::demo {

namespace {

// Check digits of a CNPJ ("xx.xxx.xxx/xxxx-dd") from its first twelve digits.
std::string cnpj(const std::string &twelve)
{
    // Weighted sum of the digits, taken modulo 11. The weights array must have at least as many
    // entries as d has characters, because the loop length comes from d alone, and d must hold
    // only decimal digits, since each character is turned into a number by subtracting '0'.
    auto digit = [](const std::string &d, const int *weights) {
        int sum = 0;
        for (size_t i = 0; i < d.size(); ++i)
            sum += (d[i] - '0') * weights[i];
        const int r = sum % 11;
        // A remainder of 0 or 1 would give 11 or 10, which is no single digit, so both become 0.
        // For "145920370001" the first pass gives 137, remainder 5 and digit 6; the second gives
        // 165, remainder 0, and so digit 0.
        return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
    };
    // Twelve weights for the first pass and thirteen for the second. The second row is the first
    // with a 6 put in front, so each of the twelve original digits keeps its place counted from
    // the right while the new check digit takes the final weight 2.
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    std::string d = twelve;
    // The first check digit has to be appended before the second is computed, because the second
    // pass covers it. For "027184560001" the first sum is 208, remainder 10, digit 1; over the
    // thirteen digits the sum is 180, remainder 4, digit 7.
    d += digit(d, w1);
    d += digit(d, w2);
    // The pieces take 2, 3, 3, 4 and 2 characters, fourteen in all, so the argument must have
    // exactly twelve digits for the punctuation to fall right. The example above comes out as
    // "02.718.456/0001-17".
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
           d.substr(12, 2);
}

// The four helpers below keep the template rows short and fix the role of each cell. For cut, raw
// and supply the warehouse must be the one that catalogueLines gives for that production line, as
// in cut(21, L5); the two arguments are both int, so a swapped pair still compiles.
CellSpec cut(int warehouse, int line) { return {warehouse, Role::Cut, line}; }
CellSpec raw(int warehouse, int line) { return {warehouse, Role::Raw, line}; }
// Resale goods are not tied to a production line. The 0 stands for that, which works because the
// line numbers start at 1; a line numbered 0 could not be told apart from it.
CellSpec resale(int warehouse) { return {warehouse, Role::Resale, 0}; }
CellSpec supply(int warehouse, int line) { return {warehouse, Role::Supply, line}; }

// Production lines.
constexpr int L1 = 1, L2 = 2, L3 = 3, L4 = 4, L5 = 5, L6 = 6, L7 = 7;

// Fiscal classifications (ids into catalogueFiscalClasses).
enum Ncm {
    // Numbered 1 to 31 in the order written. A name inserted in the middle shifts the ids after
    // it, both in catalogueFiscalClasses and in the templates, so append new ones at the end if
    // ids may already have been stored. The enum is local to this file, and other code sees only
    // the numbers.
    BovFresh = 1, BovFrozen, BovBoneFresh, BovOffal, PorkFresh, PorkFrozen, PorkCarcass, Sausage,
    PorkPrepared, ChickenFresh, ChickenFrozen, ChickenWhole, ChickenSeasoned, BovCarcass, BovDried,
    Carton, PlasticBag, PlasticFilm, Salt, Seasoning, Casing, Nitrite, Label, Bacon, Lard, LiveBirds,
    PorkOffal, Turkey, Tray, BovBoneFrozen, BovPrepared
};

// Planning groups.
enum Pcp {
    // Numbered 1 to 12. This grouping is independent of the material families and of the sales
    // lines: the template for TORRESMO SUÍNO, for instance, combines material family 2, the
    // sausage planning group and the pork sales line. PcpRaw is used by exactly those templates
    // that have a raw cell.
    PcpBovFresh = 1, PcpBovFrozen, PcpBovOffal, PcpPorkFresh, PcpPorkFrozen, PcpSausage, PcpChickenFresh,
    PcpChickenFrozen, PcpSeasoned, PcpRaw, PcpPackaging, PcpInputs
};

// Product lines.
enum SalesLine {
    // Numbered 1 to 9, and not to be confused with the production lines L1 to L7, whose numbers
    // overlap: 5 is sausages here, and L5 is the production line that makes them, but 4 is pork
    // here while 3 is beef offal.
    SlBovPremium = 1, SlBovTraditional, SlBovOffal, SlPork, SlSausage, SlChicken, SlSeasoned, SlRaw,
    SlSupplies
};

// Makes a template for a product sold by weight. The classification arguments are all int and the
// enums convert to int silently, so swapping ncm and pcp, or familia and grupo, compiles without
// complaint. Here line means a SalesLine value; the production line is inside cells. Since special
// comes after essential, a row that sets a special case must spell out the essential flag as well.
Template meat(const char *name, int familia, int grupo, int ncm, int pcp, int line, int boxKg, int kgPerDay,
              int costCents, std::vector<CellSpec> cells, bool essential = false,
              Special special = Special::None)
{
    // The initialiser is positional, so it depends on the field order of Template. The box size
    // arrives in whole kilograms and is stored in grams: 20 becomes 20000. A box with a fraction
    // of a kilogram cannot be expressed through this helper.
    return Template{name, 'P', familia, grupo, ncm, pcp, line, "KG", boxKg * 1000, kgPerDay, costCents,
                    std::move(cells), essential, special};
}

// Makes a template for packaging ('M') or production inputs ('I'). Unlike meat, it takes the box
// size in grams, so 450 is less than half a kilogram and 25000 is a 25 kg sack. It has no
// parameter for a special case and stores Special::None.
Template material(const char *name, char tipo, int grupo, int ncm, const char *unit, int boxGrams, int kgPerDay,
                  int costCents, std::vector<CellSpec> cells, bool essential = false)
{
    // The family follows from the type letter, so callers give only the group within it: 'M' with
    // group 2 is FILMES E SACOS, 'I' with group 2 is ADITIVOS. A letter other than 'M' is treated
    // as an input. The 4 and 5 must stay equal to the codes in catalogueMaterialFamilies.
    const int familia = tipo == 'M' ? 4 : 5;
    // The planning group follows the same letter, so family and planning group cannot disagree.
    // Both kinds share one sales line.
    return Template{name, tipo, familia, grupo, ncm, tipo == 'M' ? PcpPackaging : PcpInputs, SlSupplies, unit,
                    boxGrams, kgPerDay, costCents, std::move(cells), essential, Special::None};
}

} // namespace

// The ids 1 to 3 are what warehouses and production lines use to name their company, so a company
// removed here would leave those rows pointing at nothing.
std::vector<Company> catalogueCompanies()
{
    // The tax number is given without its check digits and completed by cnpj, so the result is
    // consistent whichever twelve digits are typed in.
    return {
        {1, "Frigorífico Santa Luzia Ltda", "Santa Luzia Carnes", cnpj("027184560001"), "Goiânia", "GO",
         "SANTA LUZIA", 0x8B1A1A, 0},
        {2, "Alimentos Campo Verde S.A.", "Campo Verde", cnpj("081735290001"), "Chapecó", "SC", "CAMPO VERDE",
         0x2E6B30, 1},
        {3, "Avícola Boa Esperança Ltda", "Boa Esperança Aves", cnpj("145920370001"), "Uberlândia", "MG", "",
         0xC77800, 2},
    };
}

// The codes are the numbers used in template cells and in catalogueLines. Their tens digit matches
// the company in the third field, 21 belonging to company 2, but the field is what carries the
// link, and a new row must set both alike to keep the pattern.
std::vector<Warehouse> catalogueWarehouses()
{
    // Warehouses 13 and 23 have false in the last field, and no template cell or production line
    // refers to them. Keep it so when adding templates, or stock would be planned in a warehouse
    // marked as out of use. Warehouses 12, 22 and 31 have no production line and appear only in
    // resale cells.
    return {
        {10, "CÂMARA FRIA RESFRIADOS", 1, true},
        {11, "CÂMARA DE CONGELADOS", 1, true},
        {12, "EXPEDIÇÃO", 1, true},
        {13, "DEPÓSITO ANTIGO", 1, false},
        {20, "CÂMARA FRIA SUÍNOS", 2, true},
        {21, "FÁBRICA DE EMBUTIDOS", 2, true},
        {22, "EXPEDIÇÃO SUÍNOS", 2, true},
        {23, "ENTREPOSTO DESATIVADO", 2, false},
        {30, "CÂMARA FRIA AVES", 3, true},
        {31, "CÂMARA DE CONGELADOS AVES", 3, true},
    };
}

// Each line names its warehouse and then its company, and the company must be the one that the
// warehouse row carries: L5 says 21 and 2, and warehouse 21 belongs to company 2. Two lines may
// share a warehouse, as L1 and L3 do in 10, so a warehouse number alone does not identify a line.
std::vector<ProductionLine> catalogueLines()
{
    return {
        {L1, "DESOSSA BOVINA", 10, 1},
        {L2, "PORCIONADOS E CONGELADOS BOVINOS", 11, 1},
        {L3, "MIÚDOS BOVINOS", 10, 1},
        {L4, "DESOSSA SUÍNA", 20, 2},
        {L5, "EMBUTIDOS", 21, 2},
        {L6, "ABATE E CORTES DE AVES", 30, 3},
        {L7, "TEMPERADOS DE AVES", 30, 3},
    };
}

std::vector<Account> catalogueAccounts()
{
    // Parents stand before their children, so the list can be inserted in order even where a
    // parent must already exist. The last field is true on exactly the accounts without children,
    // which are those with a four-part code. The ids have gaps, 8 being followed by 11, so an id
    // is no index into this vector.
    return {
        {1, "ATIVO", "1", 0, false},
        {2, "ATIVO CIRCULANTE", "1.1", 1, false},
        {3, "DISPONIBILIDADES", "1.1.01", 2, false},
        {4, "CAIXA GERAL", "1.1.01.001", 3, true},
        {5, "BANCOS CONTA MOVIMENTO", "1.1.01.002", 3, true},
        {6, "CRÉDITOS", "1.1.02", 2, false},
        {7, "CLIENTES NACIONAIS", "1.1.02.001", 6, true},
        {8, "ESTOQUES", "1.1.03", 2, false},
        {11, "ESTOQUE DE CARNES BOVINAS", "1.1.03.001", 8, true},
        {12, "ESTOQUE DE CARNES SUÍNAS", "1.1.03.002", 8, true},
        {13, "ESTOQUE DE CARNES DE AVES", "1.1.03.003", 8, true},
        {14, "ESTOQUE DE MIÚDOS E SUBPRODUTOS", "1.1.03.004", 8, true},
        {15, "ESTOQUE DE EMBALAGENS", "1.1.03.005", 8, true},
        {16, "ESTOQUE DE INSUMOS", "1.1.03.006", 8, true},
        {17, "ESTOQUE DE MATÉRIA-PRIMA", "1.1.03.007", 8, true},
        {18, "ESTOQUE DE PRODUTOS INDUSTRIALIZADOS", "1.1.03.008", 8, true},
        {19, "ESTOQUE EM PODER DE TERCEIROS", "1.1.03.009", 8, true},
        {20, "ATIVO NÃO CIRCULANTE", "1.2", 1, false},
        {21, "IMOBILIZADO", "1.2.01", 20, false},
        {22, "MÁQUINAS E EQUIPAMENTOS", "1.2.01.001", 21, true},
        {23, "CÂMARAS FRIGORÍFICAS", "1.2.01.002", 21, true},
        {30, "PASSIVO", "2", 0, false},
        {31, "PASSIVO CIRCULANTE", "2.1", 30, false},
        {32, "FORNECEDORES", "2.1.01", 31, false},
        {33, "FORNECEDORES NACIONAIS", "2.1.01.001", 32, true},
        {34, "OBRIGAÇÕES FISCAIS", "2.1.02", 31, false},
        {35, "ICMS A RECOLHER", "2.1.02.001", 34, true},
        {40, "RECEITAS", "3", 0, false},
        {41, "RECEITA BRUTA DE VENDAS", "3.1", 40, false},
        {42, "VENDA DE PRODUTOS", "3.1.01", 41, false},
        {43, "VENDA DE CARNES BOVINAS", "3.1.01.001", 42, true},
        {44, "VENDA DE CARNES SUÍNAS", "3.1.01.002", 42, true},
        {45, "VENDA DE CARNES DE AVES", "3.1.01.003", 42, true},
        {50, "CUSTOS", "4", 0, false},
        {51, "CUSTO DOS PRODUTOS VENDIDOS", "4.1", 50, false},
        {52, "CPV - CARNES", "4.1.01", 51, false},
        {53, "CPV - CARNES BOVINAS", "4.1.01.001", 52, true},
        {54, "CPV - CARNES SUÍNAS", "4.1.01.002", 52, true},
        {55, "CPV - CARNES DE AVES", "4.1.01.003", 52, true},
    };
}

// One row for each Ncm enumerator, in the same order, so a new enumerator needs a row here too. A
// template that uses an id without a row would refer to a class that does not exist, and the
// compiler would not notice.
std::vector<FiscalClass> catalogueFiscalClasses()
{
    // The code is kept as text with its dots. As a number, a code such as 0201.30.00 would lose
    // its leading zero.
    return {
        {BovFresh, "0201.30.00", "CARNES DESOSSADAS DE BOVINO, FRESCAS OU REFRIGERADAS"},
        {BovFrozen, "0202.30.00", "CARNES DESOSSADAS DE BOVINO, CONGELADAS"},
        {BovBoneFresh, "0201.20.90", "OUTRAS PEÇAS NÃO DESOSSADAS DE BOVINO, FRESCAS OU REFRIGERADAS"},
        {BovOffal, "0206.29.90", "OUTRAS MIUDEZAS COMESTÍVEIS DE BOVINO, CONGELADAS"},
        {PorkFresh, "0203.19.00", "OUTRAS CARNES DE SUÍNO, FRESCAS OU REFRIGERADAS"},
        {PorkFrozen, "0203.29.00", "OUTRAS CARNES DE SUÍNO, CONGELADAS"},
        {PorkCarcass, "0203.11.00", "CARCAÇAS E MEIAS-CARCAÇAS DE SUÍNO, FRESCAS OU REFRIGERADAS"},
        {Sausage, "1601.00.00", "ENCHIDOS E PRODUTOS SEMELHANTES, DE CARNE"},
        {PorkPrepared, "1602.49.00", "OUTRAS PREPARAÇÕES E CONSERVAS DE SUÍNOS"},
        {ChickenFresh, "0207.13.00", "PEDAÇOS E MIUDEZAS DE GALOS E GALINHAS, FRESCOS OU REFRIGERADOS"},
        {ChickenFrozen, "0207.14.00", "PEDAÇOS E MIUDEZAS DE GALOS E GALINHAS, CONGELADOS"},
        {ChickenWhole, "0207.11.00", "CARNES DE GALOS E GALINHAS NÃO CORTADAS EM PEDAÇOS, FRESCAS OU REFRIGERADAS"},
        {ChickenSeasoned, "1602.32.20", "PREPARAÇÕES DE CARNES DE GALOS E GALINHAS, TEMPERADAS"},
        {BovCarcass, "0201.10.00", "CARCAÇAS E MEIAS-CARCAÇAS DE BOVINO, FRESCAS OU REFRIGERADAS"},
        {BovDried, "0210.20.00", "CARNES DE BOVINO, SALGADAS, SECAS OU DEFUMADAS"},
        {Carton, "4819.10.00", "CAIXAS DE PAPEL OU CARTÃO CANELADOS"},
        {PlasticBag, "3923.21.90", "SACOS DE POLÍMEROS DE ETILENO"},
        {PlasticFilm, "3920.10.99", "CHAPAS E PELÍCULAS DE POLÍMEROS DE ETILENO"},
        {Salt, "2501.00.20", "SAL DE MESA"},
        {Seasoning, "2103.90.21", "CONDIMENTOS E TEMPEROS COMPOSTOS"},
        {Casing, "0504.00.13", "TRIPAS DE SUÍNOS"},
        {Nitrite, "2834.10.10", "NITRITO DE SÓDIO"},
        {Label, "4821.10.00", "ETIQUETAS DE PAPEL IMPRESSAS"},
        {Bacon, "0209.10.11", "TOUCINHO DE SUÍNO, FRESCO OU REFRIGERADO"},
        {Lard, "1501.10.00", "BANHA DE PORCO"},
        {LiveBirds, "0105.94.00", "GALOS E GALINHAS VIVOS"},
        {PorkOffal, "0206.49.00", "OUTRAS MIUDEZAS DE SUÍNOS, CONGELADAS"},
        {Turkey, "0207.27.00", "PEDAÇOS E MIUDEZAS DE PERUS, CONGELADOS"},
        {Tray, "3921.11.00", "CHAPAS E BANDEJAS DE POLÍMEROS DE ESTIRENO ALVEOLARES"},
        {BovBoneFrozen, "0202.20.90", "OUTRAS PEÇAS NÃO DESOSSADAS DE BOVINO, CONGELADAS"},
        {BovPrepared, "1602.50.00", "PREPARAÇÕES E CONSERVAS DE CARNE BOVINA"},
    };
}

// The upper level above the planning groups, numbered separately from the material families: 4 is
// raw material here but packaging there. A carton therefore has material family 4 and, through
// planning group 11, planning family 5. The third field of NamedCode is left at its default, as
// there is no level above.
std::vector<NamedCode> cataloguePcpFamilies()
{
    return {{1, "RESFRIADOS"}, {2, "CONGELADOS"}, {3, "INDUSTRIALIZADOS"}, {4, "MATÉRIA-PRIMA"},
            {5, "EMBALAGENS E INSUMOS"}};
}

// The third value in each row is the parent code from cataloguePcpFamilies. Several groups share a
// parent: the fresh cuts of beef, pork and poultry all go to 1, and so are told apart only at
// group level. Beef offal is filed under 2, the frozen family, which agrees with the frozen names
// of its templates.
std::vector<NamedCode> cataloguePcpGroups()
{
    return {
        {PcpBovFresh, "CORTES BOVINOS RESFRIADOS", 1},   {PcpBovFrozen, "CORTES BOVINOS CONGELADOS", 2},
        {PcpBovOffal, "MIÚDOS BOVINOS", 2},               {PcpPorkFresh, "CORTES SUÍNOS RESFRIADOS", 1},
        {PcpPorkFrozen, "CORTES SUÍNOS CONGELADOS", 2},   {PcpSausage, "EMBUTIDOS E DEFUMADOS", 3},
        {PcpChickenFresh, "CORTES DE AVES RESFRIADOS", 1}, {PcpChickenFrozen, "CORTES DE AVES CONGELADOS", 2},
        {PcpSeasoned, "TEMPERADOS", 3},                   {PcpRaw, "CARCAÇAS E MATÉRIA-PRIMA", 4},
        {PcpPackaging, "EMBALAGENS", 5},                  {PcpInputs, "INSUMOS", 5},
    };
}

// The familia numbers of the templates and the second field of catalogueMaterialGroups. The meat
// rows write 1 to 3 out by hand and material derives 4 and 5, so a renumbering touches three
// places.
std::vector<NamedCode> catalogueMaterialFamilies()
{
    return {{1, "BOVINOS"}, {2, "SUÍNOS"}, {3, "AVES"}, {4, "EMBALAGENS"}, {5, "INSUMOS"}};
}

// The last field is the id of the stock account from catalogueAccounts, and 0 means none. It
// depends on the group and not on the family or the cell role: RETALHO BOVINO in group 3 goes to
// account 17, while CONTRAFILÉ BOVINO EM PEÇA in group 1 goes to 11, though both have raw cells.
// The fourth field, where it is not 0, equals family * 100 + group, as in 302 for group 2 of
// family 3. No row has 0 in both fields.
std::vector<MaterialGroup> catalogueMaterialGroups()
{
    // Group codes start again in every family; a group is known by both codes.
    // MIÚDOS BOVINOS and EMBUTIDOS have no stock account mapped.
    return {
        {1, 1, "CORTES TRASEIROS", 101, 11},
        {2, 1, "CORTES DIANTEIROS", 102, 11},
        {3, 1, "CARCAÇAS BOVINAS", 103, 17},
        {4, 1, "MIÚDOS BOVINOS", 104, 0},
        {5, 1, "CARNES PROCESSADAS", 0, 18},
        {1, 2, "CORTES SUÍNOS", 201, 12},
        {2, 2, "CARCAÇAS SUÍNAS", 202, 17},
        {3, 2, "EMBUTIDOS", 203, 0},
        {4, 2, "SUBPRODUTOS SUÍNOS", 0, 14},
        {1, 3, "CORTES DE AVES", 301, 13},
        {2, 3, "AVES PARA ABATE", 302, 17},
        {3, 3, "MIÚDOS DE AVES", 303, 14},
        {4, 3, "TEMPERADOS DE AVES", 0, 18},
        {5, 3, "AVES INTEIRAS", 305, 13},
        {1, 4, "CAIXAS E BANDEJAS", 401, 15},
        {2, 4, "FILMES E SACOS", 402, 15},
        {3, 4, "ETIQUETAS", 0, 15},
        {1, 5, "CONDIMENTOS", 501, 16},
        {2, 5, "ADITIVOS", 502, 16},
        {3, 5, "TRIPAS", 0, 16},
    };
}

// One row for each SalesLine enumerator. The rows are flat, so the third field of NamedCode keeps
// its default here as well.
std::vector<NamedCode> catalogueSalesLines()
{
    return {{SlBovPremium, "BOVINOS PREMIUM"}, {SlBovTraditional, "BOVINOS TRADICIONAL"},
            {SlBovOffal, "MIÚDOS BOVINOS"},    {SlPork, "SUÍNOS IN NATURA"},
            {SlSausage, "EMBUTIDOS"},          {SlChicken, "AVES IN NATURA"},
            {SlSeasoned, "AVES TEMPERADAS"},   {SlRaw, "MATÉRIA-PRIMA"},
            {SlSupplies, "EMBALAGENS E INSUMOS"}};
}

// The master list of products and materials. For example, ALCATRA BOVINA RESFRIADA becomes a
// product of family 1, group 1, with a box of 20000 g, 180 for kgPerDay, 3200 for costCents and
// one cut cell on line L1 in warehouse 10, which belongs to company 1. A template has no company
// field of its own; it follows from the cells.
std::vector<Template> catalogueTemplates()
{
    // The essential rows give each of the lines L1 to L7 at least one cut cell and one raw cell,
    // so a selection made of them alone still has both sides of every line. Essential supply cells
    // exist for L1, L4, L5, L6 and L7 but not for L2 and L3. Before dropping a flag, look whether
    // it is the last one for its line and role.
    const bool E = true;   // essential
    // The first thirteen rows each carry a different Special value and are all essential. The flag
    // is only stored: the row marked NoFiscalClass still holds PorkFrozen in its field, and the
    // one marked NoPlanningGroup holds PcpSeasoned, so a reader must test the flag and not look
    // for 0. A template may have several cells, and they may cross companies: LINGUIÇA TOSCANA
    // CONGELADA is cut in warehouse 21 of company 2 and resold from 12 of company 1.
    std::vector<Template> t = {
        // --- placed on purpose --------------------------------------------------------------
        meat("COSTELA BOVINA SERRADA CONGELADA", 1, 2, BovBoneFrozen, PcpBovFrozen, SlBovTraditional, 20, 60,
             1700, {resale(12)}, E, Special::NegativeOpening),
        meat("MÚSCULO TRASEIRO BOVINO CONGELADO", 1, 1, BovFrozen, PcpBovFrozen, SlBovTraditional, 20, 50, 1800,
             {resale(11)}, E, Special::RoundsToZero),
        meat("FRALDINHA BOVINA RESFRIADA", 1, 1, BovFresh, PcpBovFresh, SlBovPremium, 15, 90, 2800, {resale(10)},
             E, Special::SharedMaterial),
        meat("ALCATRA COMPLETA BOVINA CONGELADA", 1, 1, BovFrozen, PcpBovFrozen, SlBovPremium, 25, 70, 3000,
             {resale(10), resale(11), resale(12)}, E, Special::ThreeWarehouses),
        meat("PAPADA SUÍNA CONGELADA", 2, 1, PorkFrozen, PcpPorkFrozen, SlPork, 20, 80, 1000, {cut(20, L4)}, E,
             Special::NoFiscalClass),
        meat("TULIPA DE FRANGO TEMPERADA", 3, 4, ChickenSeasoned, PcpSeasoned, SlSeasoned, 10, 70, 1700,
             {cut(30, L7)}, E, Special::NoPlanningGroup),
        meat("TORRESMO SUÍNO", 2, 4, Bacon, PcpSausage, SlPork, 10, 40, 1500, {resale(22)}, E,
             Special::NoSalesLine),
        meat("LOMBO SUÍNO RESFRIADO", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 18, 150, 1900, {cut(20, L4)}, E,
             Special::BalanceGap),
        meat("FILÉ DE PEITO DE FRANGO TEMPERADO", 3, 4, ChickenSeasoned, PcpSeasoned, SlSeasoned, 10, 90, 1800,
             {cut(30, L7)}, E, Special::LateStart),
        meat("MEIA CARCAÇA BOVINA", 1, 3, BovCarcass, PcpRaw, SlRaw, 120, 1600, 1800, {raw(10, L1)}, E,
             Special::CancelledEntry),
        meat("PICANHA BOVINA RESFRIADA", 1, 1, BovFresh, PcpBovFresh, SlBovPremium, 15, 120, 4500, {cut(10, L1)},
             E, Special::MonthEndSale),
        meat("PERNIL SUÍNO RESFRIADO", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 20, 300, 1400, {cut(20, L4)}, E,
             Special::MonthEndOutput),
        meat("CARCAÇA SUÍNA", 2, 2, PorkCarcass, PcpRaw, SlRaw, 90, 1400, 1100, {raw(20, L4)}, E,
             Special::MonthEndInput),

        // --- Frigorífico Santa Luzia: beef ---------------------------------------------------
        meat("ALCATRA BOVINA RESFRIADA", 1, 1, BovFresh, PcpBovFresh, SlBovPremium, 20, 180, 3200, {cut(10, L1)}, E),
        meat("CONTRAFILÉ BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovPremium, 20, 200, 3400, {cut(10, L1)}),
        meat("FILÉ MIGNON BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovPremium, 15, 80, 4400, {cut(10, L1)}),
        meat("MAMINHA BOVINA RESFRIADA", 1, 1, BovFresh, PcpBovFresh, SlBovPremium, 15, 90, 3000, {cut(10, L1)}),
        meat("COXÃO MOLE BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovTraditional, 25, 220, 2600, {cut(10, L1)}),
        meat("COXÃO DURO BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovTraditional, 25, 200, 2400, {cut(10, L1)}),
        meat("PATINHO BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovTraditional, 25, 210, 2500, {cut(10, L1)}),
        meat("LAGARTO BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovTraditional, 20, 140, 2500, {cut(10, L1)}),
        meat("MÚSCULO TRASEIRO BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovTraditional, 20, 130, 1900, {cut(10, L1)}),
        meat("CAPA DE FILÉ BOVINA RESFRIADA", 1, 1, BovFresh, PcpBovFresh, SlBovTraditional, 20, 60, 2300, {cut(10, L1)}),
        meat("MIOLO DA ALCATRA BOVINA RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovPremium, 15, 90, 3300, {cut(10, L1)}),
        meat("FRALDÃO BOVINO RESFRIADO", 1, 1, BovFresh, PcpBovFresh, SlBovTraditional, 15, 90, 2600, {cut(10, L1)}),
        meat("ENTRANHA BOVINA RESFRIADA", 1, 2, BovFresh, PcpBovFresh, SlBovPremium, 10, 40, 2700, {cut(10, L1)}),
        meat("ACÉM BOVINO RESFRIADO", 1, 2, BovFresh, PcpBovFresh, SlBovTraditional, 25, 240, 2000, {cut(10, L1)}),
        meat("PALETA BOVINA RESFRIADA", 1, 2, BovFresh, PcpBovFresh, SlBovTraditional, 25, 230, 2100, {cut(10, L1)}),
        meat("PEITO BOVINO RESFRIADO", 1, 2, BovFresh, PcpBovFresh, SlBovTraditional, 25, 150, 1800, {cut(10, L1)}),
        meat("CUPIM BOVINO RESFRIADO", 1, 2, BovFresh, PcpBovFresh, SlBovPremium, 15, 60, 2600, {cut(10, L1)}),
        meat("COSTELA BOVINA RESFRIADA", 1, 2, BovBoneFresh, PcpBovFresh, SlBovTraditional, 25, 260, 1900, {cut(10, L1)}),
        meat("ASSADO DE TIRAS BOVINO RESFRIADO", 1, 2, BovBoneFresh, PcpBovFresh, SlBovPremium, 20, 120, 2200, {cut(10, L1)}),
        meat("MÚSCULO DIANTEIRO BOVINO RESFRIADO", 1, 2, BovFresh, PcpBovFresh, SlBovTraditional, 20, 140, 1800, {cut(10, L1)}),
        meat("PESCOÇO BOVINO RESFRIADO", 1, 2, BovFresh, PcpBovFresh, SlBovTraditional, 25, 120, 1500, {cut(10, L1)}),
        meat("QUARTO TRASEIRO BOVINO", 1, 3, BovBoneFresh, PcpRaw, SlRaw, 60, 900, 2000, {raw(10, L1)}),
        meat("QUARTO DIANTEIRO BOVINO", 1, 3, BovBoneFresh, PcpRaw, SlRaw, 55, 800, 1700, {raw(10, L1)}),
        meat("PONTA DE AGULHA BOVINA", 1, 3, BovBoneFresh, PcpRaw, SlRaw, 25, 400, 1500, {raw(10, L1)}),

        meat("ALCATRA BOVINA CONGELADA", 1, 1, BovFrozen, PcpBovFrozen, SlBovTraditional, 20, 90, 3000, {cut(11, L2)}, E),
        meat("CONTRAFILÉ BOVINO CONGELADO", 1, 1, BovFrozen, PcpBovFrozen, SlBovTraditional, 20, 100, 3200, {cut(11, L2)}),
        meat("COXÃO MOLE BOVINO CONGELADO", 1, 1, BovFrozen, PcpBovFrozen, SlBovTraditional, 25, 120, 2400, {cut(11, L2)}),
        meat("PATINHO BOVINO CONGELADO", 1, 1, BovFrozen, PcpBovFrozen, SlBovTraditional, 25, 110, 2300, {cut(11, L2)}),
        meat("ACÉM BOVINO CONGELADO", 1, 2, BovFrozen, PcpBovFrozen, SlBovTraditional, 25, 130, 1900, {cut(11, L2)}),
        meat("PALETA BOVINA CONGELADA", 1, 2, BovFrozen, PcpBovFrozen, SlBovTraditional, 25, 110, 2000, {cut(11, L2)}),
        meat("PEITO BOVINO CONGELADO", 1, 2, BovFrozen, PcpBovFrozen, SlBovTraditional, 25, 70, 1700, {cut(11, L2)}),
        meat("COSTELA BOVINA CONGELADA", 1, 2, BovBoneFrozen, PcpBovFrozen, SlBovTraditional, 25, 140, 1800, {cut(11, L2)}),
        meat("CARNE MOÍDA BOVINA CONGELADA", 1, 5, BovPrepared, PcpBovFrozen, SlBovTraditional, 10, 150, 2200, {cut(11, L2)}),
        meat("HAMBÚRGUER BOVINO CONGELADO", 1, 5, BovPrepared, PcpBovFrozen, SlBovTraditional, 6, 120, 2600, {cut(11, L2)}),
        meat("BIFE DE CONTRAFILÉ BOVINO CONGELADO", 1, 5, BovPrepared, PcpBovFrozen, SlBovPremium, 8, 60, 3600, {cut(11, L2)}),
        meat("CUBOS DE ACÉM BOVINO CONGELADOS", 1, 5, BovPrepared, PcpBovFrozen, SlBovTraditional, 8, 70, 2300, {cut(11, L2)}),
        meat("ISCAS DE CARNE BOVINA CONGELADAS", 1, 5, BovPrepared, PcpBovFrozen, SlBovTraditional, 8, 50, 2500, {cut(11, L2)}),
        meat("CONTRAFILÉ BOVINO EM PEÇA", 1, 1, BovFresh, PcpRaw, SlRaw, 25, 500, 3000, {raw(11, L2)}, E),
        meat("RETALHO BOVINO", 1, 3, BovFresh, PcpRaw, SlRaw, 25, 700, 1400, {raw(11, L2)}),

        meat("FÍGADO BOVINO CONGELADO", 1, 4, BovOffal, PcpBovOffal, SlBovOffal, 20, 80, 1100, {cut(10, L3)}, E),
        meat("CORAÇÃO BOVINO CONGELADO", 1, 4, BovOffal, PcpBovOffal, SlBovOffal, 20, 40, 1200, {cut(10, L3)}),
        meat("LÍNGUA BOVINA CONGELADA", 1, 4, BovOffal, PcpBovOffal, SlBovOffal, 15, 30, 2200, {cut(10, L3)}),
        meat("RABO BOVINO CONGELADO", 1, 4, BovOffal, PcpBovOffal, SlBovOffal, 15, 35, 2400, {cut(10, L3)}),
        meat("BUCHO BOVINO CONGELADO", 1, 4, BovOffal, PcpBovOffal, SlBovOffal, 20, 60, 1000, {cut(10, L3)}),
        meat("RIM BOVINO CONGELADO", 1, 4, BovOffal, PcpBovOffal, SlBovOffal, 15, 30, 900, {cut(10, L3)}),
        meat("MOCOTÓ BOVINO CONGELADO", 1, 4, BovOffal, PcpBovOffal, SlBovOffal, 20, 40, 800, {cut(10, L3)}),
        meat("VÍSCERAS BOVINAS", 1, 4, BovOffal, PcpRaw, SlRaw, 20, 380, 800, {raw(10, L3)}, E),

        meat("CHARQUE BOVINO", 1, 5, BovDried, PcpBovFrozen, SlBovTraditional, 10, 60, 3000, {resale(12)}),
        meat("CARNE SECA BOVINA", 1, 5, BovDried, PcpBovFrozen, SlBovTraditional, 10, 50, 3400, {resale(12)}),
        meat("CUPIM BOVINO CONGELADO", 1, 2, BovFrozen, PcpBovFrozen, SlBovPremium, 15, 40, 2500, {resale(11), resale(12)}),

        material("CAIXA DE PAPELÃO 20 KG", 'M', 1, Carton, "UN", 450, 60, 900, {supply(10, L1)}, E),
        material("CAIXA DE PAPELÃO 10 KG", 'M', 1, Carton, "UN", 300, 25, 900, {supply(11, L2)}),
        material("SACO PLÁSTICO A VÁCUO", 'M', 2, PlasticBag, "PC", 5000, 12, 2500, {supply(10, L1)}),
        material("FILME STRETCH", 'M', 2, PlasticFilm, "RL", 4000, 8, 1800, {supply(11, L2)}),
        material("ETIQUETA TÉRMICA", 'M', 3, Label, "RL", 1500, 3, 3000, {supply(10, L1)}),
        material("FITA ADESIVA", 'M', 3, Label, "RL", 500, 2, 2500, {supply(10, L1)}),
        material("BANDEJA DE ISOPOR", 'M', 1, Tray, "PC", 2000, 6, 2000, {supply(11, L2)}),
        material("SACO PARA MIÚDOS", 'M', 2, PlasticBag, "PC", 3000, 5, 2000, {supply(10, L3)}),
        material("SAL REFINADO", 'I', 1, Salt, "SC", 25000, 15, 800, {supply(11, L2)}),

        // --- Alimentos Campo Verde: pork -----------------------------------------------------
        meat("PALETA SUÍNA RESFRIADA", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 20, 220, 1300, {cut(20, L4)}, E),
        meat("COSTELA SUÍNA RESFRIADA", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 20, 180, 1700, {cut(20, L4)}),
        meat("BARRIGA SUÍNA RESFRIADA", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 20, 150, 1600, {cut(20, L4)}),
        meat("BISTECA SUÍNA RESFRIADA", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 18, 130, 1500, {cut(20, L4)}),
        meat("FILÉ MIGNON SUÍNO RESFRIADO", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 12, 50, 2400, {cut(20, L4)}),
        meat("COPA LOMBO SUÍNA RESFRIADA", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 18, 90, 1800, {cut(20, L4)}),
        meat("CARRÉ SUÍNO RESFRIADO", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 18, 80, 1700, {cut(20, L4)}),
        meat("SOBREPALETA SUÍNA RESFRIADA", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 18, 60, 1600, {cut(20, L4)}),
        meat("TOUCINHO SUÍNO RESFRIADO", 2, 4, Bacon, PcpPorkFresh, SlPork, 20, 120, 900, {cut(20, L4)}),
        meat("JOELHO SUÍNO RESFRIADO", 2, 1, PorkFresh, PcpPorkFresh, SlPork, 20, 70, 1000, {cut(20, L4)}),
        meat("PERNIL SUÍNO CONGELADO", 2, 1, PorkFrozen, PcpPorkFrozen, SlPork, 20, 140, 1300, {cut(20, L4)}),
        meat("LOMBO SUÍNO CONGELADO", 2, 1, PorkFrozen, PcpPorkFrozen, SlPork, 18, 90, 1800, {cut(20, L4)}),
        meat("COSTELA SUÍNA CONGELADA", 2, 1, PorkFrozen, PcpPorkFrozen, SlPork, 20, 100, 1600, {cut(20, L4)}),
        meat("PANCETA SUÍNA CONGELADA", 2, 1, PorkFrozen, PcpPorkFrozen, SlPork, 15, 50, 1800, {cut(20, L4)}),
        meat("ORELHA SUÍNA SALGADA", 2, 4, PorkOffal, PcpPorkFrozen, SlPork, 15, 40, 800, {cut(20, L4)}),
        meat("PÉ SUÍNO SALGADO", 2, 4, PorkOffal, PcpPorkFrozen, SlPork, 15, 40, 800, {cut(20, L4)}),
        meat("MEIA CARCAÇA SUÍNA", 2, 2, PorkCarcass, PcpRaw, SlRaw, 45, 900, 1150, {raw(20, L4)}),

        meat("LINGUIÇA TOSCANA", 2, 3, Sausage, PcpSausage, SlSausage, 5, 120, 1500, {cut(21, L5)}, E),
        meat("LINGUIÇA CALABRESA", 2, 3, Sausage, PcpSausage, SlSausage, 5, 90, 1800, {cut(21, L5)}),
        meat("BACON EM MANTA", 2, 3, PorkPrepared, PcpSausage, SlSausage, 5, 60, 2200, {cut(21, L5)}),
        meat("SALSICHA HOT DOG", 2, 3, Sausage, PcpSausage, SlSausage, 5, 100, 1000, {cut(21, L5)}),
        meat("MORTADELA", 2, 3, Sausage, PcpSausage, SlSausage, 5, 80, 1100, {cut(21, L5)}),
        meat("PRESUNTO COZIDO", 2, 3, PorkPrepared, PcpSausage, SlSausage, 5, 50, 2000, {cut(21, L5)}),
        meat("LINGUIÇA DE PERNIL", 2, 3, Sausage, PcpSausage, SlSausage, 5, 60, 1600, {cut(21, L5)}),
        meat("LINGUIÇA TOSCANA CONGELADA", 2, 3, Sausage, PcpSausage, SlSausage, 5, 50, 1400,
             {cut(21, L5), resale(12)}),
        meat("RETALHO SUÍNO", 2, 1, PorkFresh, PcpRaw, SlRaw, 20, 450, 900, {raw(21, L5)}, E),
        meat("TOUCINHO PARA INDUSTRIALIZAÇÃO", 2, 4, Bacon, PcpRaw, SlRaw, 20, 200, 800, {raw(21, L5)}),
        meat("BANHA SUÍNA", 2, 4, Lard, PcpSausage, SlSausage, 15, 50, 1200, {resale(22)}),
        meat("PERNIL SUÍNO DESOSSADO CONGELADO", 2, 1, PorkFrozen, PcpPorkFrozen, SlPork, 20, 60, 1600, {resale(22)}),

        material("TRIPA NATURAL SUÍNA", 'I', 3, Casing, "KG", 10000, 10, 4000, {supply(21, L5)}, E),
        material("CONDIMENTO PARA LINGUIÇA", 'I', 1, Seasoning, "KG", 5000, 8, 2500, {supply(21, L5)}),
        material("NITRITO DE SÓDIO", 'I', 2, Nitrite, "KG", 1000, 1, 1500, {supply(21, L5)}),
        material("ANTIOXIDANTE", 'I', 2, Seasoning, "KG", 1000, 1, 3000, {supply(21, L5)}),
        material("FUMAÇA LÍQUIDA", 'I', 2, Seasoning, "KG", 5000, 2, 2800, {supply(21, L5)}),
        material("CAIXA DE PAPELÃO SUÍNOS", 'M', 1, Carton, "UN", 450, 50, 900, {supply(20, L4)}, E),
        material("SACO PLÁSTICO A VÁCUO SUÍNOS", 'M', 2, PlasticBag, "PC", 5000, 8, 2500, {supply(20, L4)}),
        material("FILME PARA EMBUTIDOS", 'M', 2, PlasticFilm, "RL", 4000, 6, 1900, {supply(21, L5)}),
        material("ETIQUETA PARA EMBUTIDOS", 'M', 3, Label, "RL", 1500, 2, 3000, {supply(21, L5)}),

        // --- Avícola Boa Esperança: poultry --------------------------------------------------
        meat("PEITO DE FRANGO RESFRIADO", 3, 1, ChickenFresh, PcpChickenFresh, SlChicken, 18, 300, 1200, {cut(30, L6)}, E),
        meat("COXA DE FRANGO RESFRIADA", 3, 1, ChickenFresh, PcpChickenFresh, SlChicken, 18, 200, 900, {cut(30, L6)}),
        meat("SOBRECOXA DE FRANGO RESFRIADA", 3, 1, ChickenFresh, PcpChickenFresh, SlChicken, 18, 200, 950, {cut(30, L6)}),
        meat("ASA DE FRANGO RESFRIADA", 3, 1, ChickenFresh, PcpChickenFresh, SlChicken, 18, 120, 1300, {cut(30, L6)}),
        meat("COXINHA DA ASA DE FRANGO RESFRIADA", 3, 1, ChickenFresh, PcpChickenFresh, SlChicken, 18, 80, 1500, {cut(30, L6)}),
        meat("MEIO DA ASA DE FRANGO RESFRIADO", 3, 1, ChickenFresh, PcpChickenFresh, SlChicken, 18, 70, 1600, {cut(30, L6)}),
        meat("FILÉ DE PEITO DE FRANGO RESFRIADO", 3, 1, ChickenFresh, PcpChickenFresh, SlChicken, 18, 180, 1500, {cut(30, L6)}),
        meat("FRANGO INTEIRO RESFRIADO", 3, 5, ChickenWhole, PcpChickenFresh, SlChicken, 18, 350, 850, {cut(30, L6)}),
        meat("DORSO DE FRANGO CONGELADO", 3, 1, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 100, 800, {cut(30, L6)}),
        meat("PÉ DE FRANGO CONGELADO", 3, 3, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 90, 800, {cut(30, L6)}),
        meat("MOELA DE FRANGO CONGELADA", 3, 3, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 60, 900, {cut(30, L6)}),
        meat("CORAÇÃO DE FRANGO CONGELADO", 3, 3, ChickenFrozen, PcpChickenFrozen, SlChicken, 12, 30, 1800, {cut(30, L6)}),
        meat("FÍGADO DE FRANGO CONGELADO", 3, 3, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 50, 800, {cut(30, L6)}),
        meat("PESCOÇO DE FRANGO CONGELADO", 3, 3, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 40, 800, {cut(30, L6)}),
        meat("FRANGO VIVO", 3, 2, LiveBirds, PcpRaw, SlRaw, 3, 2600, 800, {raw(30, L6)}, E),
        meat("FRANGO ABATIDO PARA CORTE", 3, 5, ChickenWhole, PcpRaw, SlRaw, 18, 600, 900, {raw(30, L6)}),

        meat("FRANGO TEMPERADO INTEIRO", 3, 4, ChickenSeasoned, PcpSeasoned, SlSeasoned, 10, 100, 1400, {cut(30, L7)}, E),
        meat("COXA E SOBRECOXA DE FRANGO TEMPERADA", 3, 4, ChickenSeasoned, PcpSeasoned, SlSeasoned, 10, 80, 1300, {cut(30, L7)}),
        meat("ASA DE FRANGO TEMPERADA", 3, 4, ChickenSeasoned, PcpSeasoned, SlSeasoned, 10, 50, 1600, {cut(30, L7)}),
        meat("PEITO DE FRANGO PARA TEMPERO", 3, 1, ChickenFresh, PcpRaw, SlRaw, 18, 420, 1150, {raw(30, L7)}, E),

        meat("PEITO DE FRANGO CONGELADO IQF", 3, 1, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 150, 1300, {resale(31)}),
        meat("COXA DE FRANGO CONGELADA", 3, 1, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 120, 950, {resale(31)}),
        meat("ASA DE FRANGO CONGELADA", 3, 1, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 90, 1400, {resale(31)}),
        meat("SASSAMI DE FRANGO CONGELADO", 3, 1, ChickenFrozen, PcpChickenFrozen, SlChicken, 12, 60, 1700, {resale(31)}),
        meat("FRANGO À PASSARINHO CONGELADO", 3, 1, ChickenFrozen, PcpChickenFrozen, SlChicken, 12, 50, 1100, {resale(31)}),
        meat("CORTES DE PERU CONGELADOS", 3, 1, Turkey, PcpChickenFrozen, SlChicken, 15, 40, 1900, {resale(31)}),
        meat("FILÉ DE PEITO DE FRANGO CONGELADO", 3, 1, ChickenFrozen, PcpChickenFrozen, SlChicken, 18, 100, 1600,
             {resale(31), resale(30)}),

        material("CAIXA DE PAPELÃO AVES", 'M', 1, Carton, "UN", 450, 70, 900, {supply(30, L6)}, E),
        material("SACO PARA FRANGO INTEIRO", 'M', 2, PlasticBag, "PC", 3000, 10, 2200, {supply(30, L6)}),
        material("ETIQUETA PARA AVES", 'M', 3, Label, "RL", 1500, 3, 3000, {supply(30, L6)}),
        material("CAIXA DE PAPELÃO TEMPERADOS", 'M', 1, Carton, "UN", 350, 20, 900, {supply(30, L7)}),
        material("BANDEJA PARA TEMPERADOS", 'M', 1, Tray, "PC", 2000, 6, 2000, {supply(30, L7)}),
        material("TEMPERO PRONTO PARA AVES", 'I', 1, Seasoning, "KG", 10000, 12, 2000, {supply(30, L7)}, E),
    };
    // Each call builds a new vector that the caller owns, so changing the result does not affect
    // later calls. Building it creates every row again, so keep the result when it is needed more
    // than once.
    return t;
}

// Returns a reference to one list that lives until the program ends, so callers may keep the
// reference and the pointers in it, which point to string literals. The list is const and is built
// on the first call; the language makes that first construction happen once even with several
// threads.
const std::vector<const char *> &variantSuffixes()
{
    // Every suffix begins with a space, so it can be appended straight to a template name:
    // "PICANHA BOVINA RESFRIADA" with the fifth entry reads "PICANHA BOVINA RESFRIADA A VÁCUO". A
    // new entry without the space would run into the last word. There are fifteen entries, and the
    // accented ones take more bytes than letters in UTF-8, which matters when a name has to fit a
    // length limit.
    static const std::vector<const char *> s = {
        " CX 20 KG",     " CX 10 KG",      " BDJ 1 KG",         " PCT 5 KG",      " A VÁCUO",
        " EXPORTAÇÃO",   " MERCADO INTERNO", " FOOD SERVICE",   " LINHA PREMIUM", " LINHA ECONÔMICA",
        " MARCA PRÓPRIA", " INTERFOLHADO", " PORCIONADO",       " GRANEL",        " ATACADO",
    };
    return s;
}

} // namespace erpdb::demo
