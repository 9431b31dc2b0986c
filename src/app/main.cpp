#include "app/AppShell.h"
#include "design/AppObjects.h"
#include "git/CredentialFolders.h"
#include "platform/ChildProcess.h"
#include "platform/CrashReporter.h"
#include "platform/FontConfigRead.h"
#include "platform/KeyComposition.h"
#include "platform/SingleInstance.h"
#include "platform/UpdateChecker.h"

#include <QApplication>
#include <QScopeGuard>

int main(int argc, char* argv[])
{
    ChildProcess::startOwnerWatcher();
    FontConfigRead fonts;
    QApplication app(argc, argv);
    // The application object's font database frees fontconfig's configuration as it goes: the read ends before,
    // whichever way main returns.
    const auto fontsRead = qScopeGuard([&fonts] { fonts.wait(); });
    QApplication::setApplicationName(QStringLiteral("VimboKelve"));
    QApplication::setApplicationVersion(QStringLiteral(VK_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("vimbokelve.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.vimbokelve.VimboKelve"));
    KeyComposition::prepareBeforeTyping();

    CrashReporter::start(CrashReporter::defaultFolder(), QStringLiteral(VK_VERSION " (" VK_BUILD_NUMBER ")"));

    // A link given on the command line (the desktop's scheme handler passes it as the one argument).
    const QStringList arguments = QApplication::arguments();
    const QString link = arguments.size() > 1 ? arguments.at(1) : QString();

    SingleInstance instance;
    if (instance.claimOrHandOver(link) == SingleInstance::Outcome::handedOver)
        return 0;
    // Credential folders of runs that were stopped before they could clean up (they hold no token).
    GitService::removeStaleCredentialFolders();

    AppObjects objects(nullptr, AppSettings::SecretsRead::whenAsked);
    UpdateChecker updates(QUrl(QStringLiteral(VK_UPDATE_FEED), QUrl::StrictMode), QStringLiteral(VK_VERSION));
    AppShell shell(objects.context(), &updates, nullptr, link);
    QObject::connect(&instance, &SingleInstance::activated, &shell, &AppShell::activate);

    fonts.wait(); // read before the window is shown
    shell.start();
    return QApplication::exec();
}
