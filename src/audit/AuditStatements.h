#pragma once
// The two stock audit statements (analytic and synthetic), one text per database engine.
// Both take the named parameters p_data_inicial, p_data_final (dates), p_codigo_empresa,
// p_codigo_almoxarifado, conta_estoque (numbers; 0 = all) and p_codigo_produto (the
// product code as text; a text of digits equal to 0 = all products).
#include <QString>
#include <QStringList>

namespace audit {

enum class Engine { Sqlite, Postgres };

// The engine of a database driver name ("SQLITE", "POSTGRES"; case-insensitive).
// Throws db::Error for any other driver.
Engine engineOfDriver(const QString &driver);

QStringList statementRelatorioAnalitico(Engine engine);
QStringList statementRelatorioSintetico(Engine engine);

// The least work any correct statement must do: one count over the seven movement
// sources with the same joins and filters (benchmarks compare the statements to it).
QStringList statementContagemMovimentos(Engine engine);

} // namespace audit
