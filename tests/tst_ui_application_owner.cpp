// A process without a Qt application: the module's application object creates the
// QApplication, owns the windows handed to it and takes both down with itself.
#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <platform/ui/Application.h>
#include <platform/ui/Form.h>

namespace {

int failures = 0;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

} // namespace

int main()
{
    check(QCoreApplication::instance() == nullptr, "no application before the module starts");
    QPointer<ui::Form> form;
    {
        ui::Application app;
        check(app.createdQApplication(), "the application object created the QApplication");
        check(qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr, "a QApplication exists");
        form = app.createForm<ui::Form>();
        check(form && form->created(), "the form factory built the form");
        form->show();
        QApplication::processEvents();
    }
    check(form.isNull(), "the owned window went with the application object");
    check(QCoreApplication::instance() == nullptr, "the QApplication went with the application object");

    // The module can be started again in the same process (the host reloads it).
    {
        ui::Application again;
        check(again.createdQApplication(), "a second start creates a new QApplication");
    }
    std::printf("%s\n", failures == 0 ? "PASS" : "FAILED");
    return failures == 0 ? 0 : 1;
}
