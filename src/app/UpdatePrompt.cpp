/*
 * Fills an Alert according to the outcome of an update check, or with the version for the About
 * box, and opens it without blocking. Each box is completed before open(), because Alert settles
 * its symbol, default button and escape button from what it holds when it is shown. Clicking a
 * button closes the box through Alert's own handling, so only the download button needs a
 * connection here.
 */
#include "app/UpdatePrompt.h"

#include "design/Alert.h"
#include "design/StyledButton.h"

#include <QDesktopServices>

namespace UpdatePrompt {

Alert* show(QWidget* parent, const UpdateCheckResult& result, const QString& currentVersion)
{
    auto* box = new Alert(parent);
    box->setObjectName(QStringLiteral("updatePrompt"));
    box->setWindowTitle(QStringLiteral("Software Update"));
    switch (result.status) {
    case UpdateCheckResult::Status::available: {
        box->setSymbol(QStringLiteral("arrow.down.circle.fill"), Palette::info);
        box->setText(QStringLiteral("VimboKelve %1 is available").arg(result.info.version));
        box->setInformativeText(
            QStringLiteral("You have version %1. Open the download page to get the new version.").arg(currentVersion));
        StyledButton* open = box->addButton(QStringLiteral("Open Download Page"), Alert::Role::accept);
        open->setObjectName(QStringLiteral("openDownloadPage"));
        // As the first reject button, this becomes the escape button, and Alert places it ahead of
        // the download button although it is added second.
        box->addButton(QStringLiteral("Later"), Alert::Role::reject);
        box->setDefaultButton(open);
        // Copied because `result` belongs to the caller and may be gone when the button is
        // clicked.
        const QUrl page = result.info.page;
        QObject::connect(open, &QAbstractButton::clicked, box, [page] {
            // Only an https page is passed to the desktop. With an http or file address the click
            // just closes the box.
            if (page.scheme() == QLatin1String("https"))
                QDesktopServices::openUrl(page);
        });
        break;
    }
    case UpdateCheckResult::Status::upToDate:
        box->setSymbol(QStringLiteral("checkmark.circle.fill"), Palette::success);
        box->setText(QStringLiteral("You’re up to date"));
        box->setInformativeText(QStringLiteral("VimboKelve %1 is the newest version.").arg(currentVersion));
        // The only button in the box, so Alert makes it both the default and the escape button:
        // Return and Escape both close it. The two cases below work the same way.
        box->addButton(QStringLiteral("OK"), Alert::Role::accept);
        break;
    case UpdateCheckResult::Status::failed:
        box->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
        box->setText(QStringLiteral("Couldn’t check for updates"));
        box->setInformativeText(QStringLiteral("The update information could not be read. Please try again later."));
        box->addButton(QStringLiteral("OK"), Alert::Role::accept);
        break;
    case UpdateCheckResult::Status::notConfigured:
        box->setSymbol(QStringLiteral("info.circle.fill"), Palette::accent);
        box->setText(QStringLiteral("Updates come with your installation"));
        box->setInformativeText(QStringLiteral(
            "This copy of VimboKelve has no update address. Get new versions where you installed it from."));
        box->addButton(QStringLiteral("OK"), Alert::Role::accept);
        break;
    }
    box->open();
    // The box is still on screen at this point, so the caller can connect to it or look up its
    // buttons by object name.
    return box;
}

void showAbout(QWidget* parent, const QString& version)
{
    // No symbol is set, so Alert shows its information symbol, as there is no destructive button.
    auto* box = new Alert(parent);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setWindowTitle(QStringLiteral("About VimboKelve"));
    box->setText(QStringLiteral("VimboKelve %1").arg(version));
    box->setInformativeText(QStringLiteral("Keeps the history of your project folders safe."));
    box->addButton(QStringLiteral("OK"), Alert::Role::accept);
    box->open();
}

} // namespace UpdatePrompt
