#pragma once
// The module's shared data module: the database through which every statement of the
// module runs, the language switch of the translated windows and the localizer of the
// toolkit's own texts. Exactly one instance, DataModule_Library, exists from the load
// of the library until LibExit.
#include "Settings.h"

#include <QObject>
#include <QStringList>
#include <platform/db/Database.h>
#include <platform/i18n/Dispatcher.h>
#include <platform/i18n/QtTexts.h>
#include <platform/i18n/ToolkitLocalizer.h>

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // `localizerFile`: the toolkit's localisation file, by default "traducaodevexpress.ini"
    // in the folder of the host's executable. Reading the deployment settings and
    // DataModuleCreate run here, inside the library's load hook. A settings error is not
    // shown (nothing may block the load): it is written on standard error and kept for
    // raiseSettingsError(). DataModuleCreate's errors go to the application's error
    // handling. The data module is built all the same.
    explicit TDataModule_Library(const QString &localizerFile = i18n::ToolkitLocalizer::defaultPath());
    ~TDataModule_Library() override;

    // Alias "Data_Base"; closed at creation, with the built-in parameter list.
    db::Database Database1{QStringLiteral("Data_Base")};
    // Languages 1 Portuguese, 2 Spanish, 3 English; 1 until DBSync sets another.
    i18n::Dispatcher siLangDispatcher_Main{QStringLiteral("siLangDispatcher_Main")};
    i18n::ToolkitLocalizer cxLocalizer;
    // Qt's own texts (print dialog, its questions, calendars) in the module's language,
    // following siLangDispatcher_Main.
    i18n::QtTexts qtTexts;

    // Creation handler: loads the localisation file when there is one.
    void DataModuleCreate(QObject *Sender);
    // Runs each time Database1 has opened a connection of its own (never after attaching
    // the host's handle): enables the role TALVO_USER, sets the session's NLS parameters
    // and makes DEFAULT COMPANY the current company.
    void Database1AfterConnect(db::Database &Sender);
    // Makes `codigo_empresa` the current company of the database session ("Data_Base").
    // Needs no instance: programs without the data module (the command line) call it too.
    static void SetEmpresa(double codigo_empresa);

    // The deployment settings' error (empty when they were read).
    const QString &settingsError() const { return m_settingsError; }
    // Throws data::SettingsError with that message: the entry points that need the
    // database call it first.
    void raiseSettingsError() const;

    // The built-in parameter list, in its documented order, with the server, user and
    // password of the deployment settings.
    static QStringList builtInParams(const data::DeploymentSettings &settings);

private:
    QString m_localizerFile;
    data::DeploymentSettings m_settings;
    QString m_settingsError;

    static void reportAtLoad(const QString &message);
};

// The data module; empty before start-up and after LibExit.
extern TDataModule_Library *DataModule_Library;
