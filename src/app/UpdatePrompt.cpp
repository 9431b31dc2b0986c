#include "app/UpdatePrompt.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace UpdatePrompt {

QMessageBox* show(QWidget* parent, const UpdateCheckResult& result, const QString& currentVersion)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("updatePrompt"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    box->setTextFormat(Qt::PlainText);
    switch (result.status) {
    case UpdateCheckResult::Status::available: {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("VimboKelve %1 is available").arg(result.info.version));
        box->setInformativeText(
            QStringLiteral("You have version %1. Open the download page to get the new version.").arg(currentVersion));
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("openDownloadPage"));
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        const QUrl page = result.info.page;
        QObject::connect(open, &QPushButton::clicked, box, [page] {
            if (page.scheme() == QLatin1String("https"))
                QDesktopServices::openUrl(page);
        });
        break;
    }
    case UpdateCheckResult::Status::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You’re up to date"));
        box->setInformativeText(QStringLiteral("VimboKelve %1 is the newest version.").arg(currentVersion));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Status::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Couldn’t check for updates"));
        box->setInformativeText(QStringLiteral("The update information could not be read. Please try again later."));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Status::notConfigured:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Updates come with your installation"));
        box->setInformativeText(QStringLiteral(
            "This copy of VimboKelve has no update address. Get new versions where you installed it from."));
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->open();
    return box;
}

void showAbout(QWidget* parent, const QString& version)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About VimboKelve"));
    box->setIconPixmap(parent != nullptr ? parent->windowIcon().pixmap(64, 64) : QPixmap());
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("VimboKelve %1").arg(version));
    box->setInformativeText(QStringLiteral("Keeps the history of your project folders safe."));
    box->addButton(QMessageBox::Ok);
    box->open();
}

} // namespace UpdatePrompt
