// What each search dialog's layout names, as a person and the callers meet it: every named
// control and menu entry with its kind, caption, hint, shortcut and state as the window is
// created, the entries of each context menu in order, and which controls own a context
// menu. The four dialogs are built on one frame; this holds each of them to its own names.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QtTest>
#include <platform/ui/Application.h>
#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>
#include <search/C_PesquisaGlobal5.h>
#include <search/C_PesquisaGlobal5Report.h>

namespace {

// An enabled object adds nothing to its line, so the expected texts below only mention the
// exception.
QString state(bool enabled)
{
    return enabled ? QString() : QStringLiteral(" disabled");
}

// One line per named object below `form` (and the form itself), sorted by name.
QStringList describe(QWidget *form)
{
    // findChildren() searches the whole tree but leaves out the form itself, so the form is put in
    // by hand.
    QList<QObject *> objects{form};
    objects += form->findChildren<QObject *>();
    QStringList lines;
    for (QObject *o : objects) {
        const QString name = o->objectName();
        // Qt names some of its internal helper widgets with the qt_ prefix; they and unnamed
        // objects are not part of the layout.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        // className() gives the run-time class as far as it has Q_OBJECT; a class without the
        // macro would show up under its base class.
        QString line = name + QStringLiteral(": ") + QString::fromLatin1(o->metaObject()->className());
        // QMenu is a QWidget too, so it has to be tested before the general widget branch;
        // otherwise its entries would be lost.
        if (auto *action = qobject_cast<QAction *>(o)) {
            line += QStringLiteral(" \"%1\" key=%2").arg(action->text(), action->shortcut().toString());
            line += state(action->isEnabled());
        } else if (auto *menu = qobject_cast<QMenu *>(o)) {
            QStringList entries;
            // Entries keep the menu's order and are given by object name, with - for a separator,
            // as in [Pesquisar1 - OK1 Cancela1].
            for (QAction *a : menu->actions())
                entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            line += QStringLiteral(" [%1]").arg(entries.join(QLatin1Char(' ')));
        } else if (auto *w = qobject_cast<QWidget *>(o)) {
            if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                line += QStringLiteral(" \"%1\"").arg(button->text());
                if (button->isCheckable())
                    line += button->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                line += QStringLiteral(" \"%1\"").arg(label->text());
            } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                line += QStringLiteral(" [%1]").arg(items.join(QLatin1Char(' ')));
            }
            // The suffixes come in the fixed order hint, menu, disabled, hidden, and expected
            // lines have to follow it: B_Localiza reads caption, hint="Localiza um registro",
            // disabled.
            if (!w->toolTip().isEmpty())
                line += QStringLiteral(" hint=\"%1\"").arg(w->toolTip());
            if (w->contextMenuPolicy() == Qt::CustomContextMenu)
                line += QStringLiteral(" menu");
            line += state(w->isEnabled());
            // The form has not been shown, so isVisible() would be false for every control.
            // isHidden() is true just for a child that was hidden explicitly; the form itself
            // counts as hidden until shown and is exempt.
            if (w->isHidden() && w != form)
                line += QStringLiteral(" hidden");
        }
        lines << line;
    }
    // Sorting makes the list independent of the order in which the widgets are created. sorted()
    // uses the same ordering for the expected lines, which lets the two lists be compared item by
    // item.
    lines.sort();
    return lines;
}

// The frame's lines that every dialog shares, before its own.
QStringList common(const QString &formName, const QString &formLine)
{
    // These lines hold for a plain control. Where a dialog differs, its data row replaces the
    // line: Panel1 or Word_Search gains menu at the end.
    return {
        QStringLiteral("B_Cancela: ui::SpeedButton \"&Cancela\""),
        QStringLiteral("B_OK: ui::SpeedButton \"&OK\""),
        QStringLiteral("Bevel_Panel: ui::Bevel"),
        QStringLiteral("Cancela1: QAction \"Cancela\" key=Esc"),
        formName + QStringLiteral(": ") + formLine,
        QStringLiteral("OK1: QAction \"OK\" key=Return"),
        QStringLiteral("Panel1: QWidget"),
        QStringLiteral("Panel_ToolBar: ui::Panel"),
        QStringLiteral("ToolBar1: ui::ToolBar"),
        QStringLiteral("Word_Search: QLineEdit"),
    };
}

// Used by three of the four dialogs; TF_PesquisaGlobal has no case modes.
const QString kCaseRadios[] = {
    QStringLiteral("RadioGroup_Caixa: QWidget"),
    QStringLiteral("RadioIdentico: QRadioButton \"&Idêntico\" unchecked"),
    QStringLiteral("RadioMaiuscula: QRadioButton \"&Maiúsculas\" checked"),
    QStringLiteral("RadioMinuscula: QRadioButton \"Mi&núsculas\" unchecked"),
};

// Goes into the two TF_PesquisaGlobal5 forms. The two others have B_Pesquisa instead, which starts
// enabled.
const QString kLocate[] = {
    QStringLiteral("B_Localiza: ui::SpeedButton \"&Localizar\" hint=\"Localiza um registro\" disabled"),
    QStringLiteral("ToolButton1: ui::ToolDivider"),
};

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

class TstSearchLayouts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_app = std::make_unique<ui::Application>(); }
    void cleanupTestCase() { m_app.reset(); }

    void namesCaptionsAndKeys_data();
    void namesCaptionsAndKeys();

private:
    std::unique_ptr<ui::Application> m_app;
};

void TstSearchLayouts::namesCaptionsAndKeys_data()
{
    // dialog is a key for the switch in the test: 1 for TF_PesquisaGlobal, 2 and 5 for the forms
    // ending in those digits, 50 for the report form.
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("expected");

    // The same nine operators in two orders: the first three change places, the comparisons stay.
    const QString iniciado = QStringLiteral("[Iniciado Finalizado Contendo = < <= > >= <>]");
    const QString contendo = QStringLiteral("[Contendo Iniciado Finalizado = < <= > >= <>]");

    QStringList g5 = common(QStringLiteral("F_PesquisaGlobal5"), QStringLiteral("TF_PesquisaGlobal5 menu"));
    g5 << kCaseRadios[0] << kCaseRadios[1] << kCaseRadios[2] << kCaseRadios[3] << kLocate[0] << kLocate[1]
       << QStringLiteral("ComboBox1: QComboBox []") << QStringLiteral("ComboBox2: QComboBox ") + iniciado
       << QStringLiteral("DBGrid1: ui::DBGrid menu") << QStringLiteral("Localizar1: QAction \"Localizar\" key=Return")
       << QStringLiteral("Pesquisar1: QAction \"&Localizar\" key=F3")
       << QStringLiteral("PopupMenu1: QMenu [Pesquisar1 - OK1 Cancela1]")
       << QStringLiteral("PopupMenu2: QMenu [Localizar1]");
    // indexOf() looks for the exact text from common() and gives -1 if that text is changed there
    // alone; replace() needs a valid index, so both places have to be edited together.
    g5.replace(g5.indexOf(QStringLiteral("Word_Search: QLineEdit")), QStringLiteral("Word_Search: QLineEdit menu"));
    QTest::newRow("TF_PesquisaGlobal5") << 5 << QSize(540, 438) << sorted(g5);

    QStringList report =
        common(QStringLiteral("F_PesquisaGlobal5Report"), QStringLiteral("TF_PesquisaGlobal5Report menu"));
    // pnlMultiplasSelecao is expected hidden and chkInativos unticked because the form is examined
    // as created, before Open() and its parameters.
    report << kCaseRadios[0] << kCaseRadios[1] << kCaseRadios[2] << kCaseRadios[3] << kLocate[0] << kLocate[1]
           << QStringLiteral("ComboBox1: QComboBox []") << QStringLiteral("ComboBox2: QComboBox ") + iniciado
           << QStringLiteral("Localizar1: QAction \"Localizar\" key=Return")
           << QStringLiteral("Pesquisar1: QAction \"&Localizar\" key=F3")
           << QStringLiteral("PopupMenu1: QMenu [Pesquisar1 - OK1 Cancela1]")
           << QStringLiteral("PopupMenu2: QMenu [Localizar1]")
           << QStringLiteral("b_DesmarcarTodos: ui::SpeedButton \"\" hint=\"Desmarcar Todos\"")
           << QStringLiteral("b_InverterSelecao: ui::SpeedButton \"\" hint=\"Inverter Seleção\"")
           << QStringLiteral("b_SelecionarTodos: ui::SpeedButton \"\" hint=\"Selecionar Todos\"")
           << QStringLiteral("chkAtivos: QCheckBox \"Ativos\" checked")
           << QStringLiteral("chkInativos: QCheckBox \"Inativos\" unchecked")
           << QStringLiteral("cxGrid1DBTableView1: search::SlotGrid")
           << QStringLiteral("pnlAtivo: QWidget") << QStringLiteral("pnlMultiplasSelecao: ui::Panel hidden");
    report.replace(report.indexOf(QStringLiteral("Word_Search: QLineEdit")),
                   QStringLiteral("Word_Search: QLineEdit menu"));
    QTest::newRow("TF_PesquisaGlobal5Report") << 50 << QSize(526, 380) << sorted(report);

    // Here Contendo leads the operator list, and Panel1 rather than Word_Search owns a context
    // menu.
    QStringList g2 = common(QStringLiteral("F_PesquisaGlobal2"), QStringLiteral("TF_PesquisaGlobal2 menu"));
    g2 << kCaseRadios[0] << kCaseRadios[1] << kCaseRadios[2] << kCaseRadios[3]
       << QStringLiteral("B_Pesquisa: ui::SpeedButton \"&Pesquisar\"") << QStringLiteral("ComboBox1: QComboBox []")
       << QStringLiteral("ComboBox2: QComboBox ") + contendo << QStringLiteral("DBGrid1: ui::DBGrid menu")
       << QStringLiteral("Localizar1: QAction \"&Localizar\" key=Return")
       << QStringLiteral("Pesquisar1: QAction \"&Pesquisar\" key=F3")
       << QStringLiteral("PopupMenu1: QMenu [Pesquisar1 - OK1 Cancela1]")
       << QStringLiteral("PopupMenu2: QMenu [Localizar1]");
    g2.replace(g2.indexOf(QStringLiteral("Panel1: QWidget")), QStringLiteral("Panel1: QWidget menu"));
    QTest::newRow("TF_PesquisaGlobal2") << 2 << QSize(705, 440) << sorted(g2);

    // The form line has no menu suffix, unlike the other three. Three radio buttons for where the
    // word may stand take the place of the operator list, and there are no case modes.
    QStringList g1 = common(QStringLiteral("F_PesquisaGlobal"), QStringLiteral("TF_PesquisaGlobal"));
    g1 << QStringLiteral("B_Pesquisa: ui::SpeedButton \"&Pesquisar\"") << QStringLiteral("DBGrid1: ui::DBGrid menu")
       << QStringLiteral("Label1: QLabel \"Modo de Pesquisa:\"")
       << QStringLiteral("Pesquisar1: QAction \"&Pesquisar\" key=F3")
       << QStringLiteral("Pesquisar2: QAction \"&Localizar\" key=Return")
       << QStringLiteral("PopupMenu1: QMenu [Pesquisar1 - OK1 Cancela1]")
       << QStringLiteral("PopupMenu2: QMenu [Pesquisar2]")
       << QStringLiteral("RadioButton1: QRadioButton \"Conteúdo\" checked hint=\"Considera o conteúdo do campo para "
                         "executar a pesquisa\"")
       << QStringLiteral("RadioButton2: QRadioButton \"Iniciado por\" unchecked hint=\"Considera o início do campo "
                         "para executar a pesquisa\"")
       << QStringLiteral("RadioButton3: QRadioButton \"Finalizado por\" unchecked hint=\"Considera o final do campo "
                         "para executar a pesquisa\"");
    g1.replace(g1.indexOf(QStringLiteral("Panel1: QWidget")), QStringLiteral("Panel1: QWidget menu"));
    QTest::newRow("TF_PesquisaGlobal") << 1 << QSize(426, 336) << sorted(g1);
}

void TstSearchLayouts::namesCaptionsAndKeys()
{
    QFETCH(int, dialog);
    QFETCH(QSize, size);
    QFETCH(QStringList, expected);

    ui::Form *form = nullptr;
    // default covers 50 and also any number without a case, so a new dialog needs its own case
    // here; without one its row would be compared with the report form.
    switch (dialog) {
    case 1: form = m_app->createForm<TF_PesquisaGlobal>(); break;
    case 2: form = m_app->createForm<TF_PesquisaGlobal2>(); break;
    case 5: form = m_app->createForm<TF_PesquisaGlobal5>(); break;
    default: form = m_app->createForm<TF_PesquisaGlobal5Report>(); break;
    }
    // A failing QCOMPARE returns from the function at once; the guard releases the form on that
    // path as well.
    const auto release = qScopeGuard([form] { form->release(); });
    QCOMPARE(form->windowTitle(), QStringLiteral("Pesquisa "));
    QCOMPARE(form->size(), size);
    const QStringList actual = describe(form);
    // QCOMPARE on two lists names just the first place where they differ. These loops print every
    // line that is on one side only, so a single run shows the whole difference.
    if (actual != expected) {
        for (const QString &line : actual)
            if (!expected.contains(line))
                qWarning().noquote() << "not expected:" << line;
        for (const QString &line : expected)
            if (!actual.contains(line))
                qWarning().noquote() << "missing:" << line;
    }
    // Order and repeats count here: a name listed twice passes both loops without a message but
    // still fails.
    QCOMPARE(actual, expected);
}

QTEST_MAIN(TstSearchLayouts)
#include "tst_search_layouts.moc"
