/*
 * Builds the warning alerts for files that could not be written. createAlert() sets up a complete
 * alert around the caller's sentence, and createSettingsAlert() starts from that result, so a
 * change to the symbol, window title or button reaches both. Neither function opens the alert;
 * that is left to the caller.
 */
#include "app/FolderFileNotice.h"

#include "design/Alert.h"
#include "design/StyledButton.h"

namespace FolderFileNotice {

QString messageText()
{
    return QString::fromUtf16(u"Couldn’t save in your project folder");
}

QString settingsMessageText()
{
    return QString::fromUtf16(u"Couldn’t save your settings");
}

QString settingsNotSavedText()
{
    return QString::fromUtf16(u"VimboKelve couldn’t write its settings file, so it still holds your settings and "
                              u"projects from before. The disk may be full, or the folder may not let you make "
                              u"changes.");
}

Alert* createSettingsAlert(QWidget* parent)
{
    Alert* alert = createAlert(settingsNotSavedText(), parent);
    // Name and headline are set after createAlert() returns because it has already filled in those
    // of the folder notice; the informative text stays as passed.
    alert->setObjectName(QStringLiteral("settingsFileNotice"));
    alert->setText(settingsMessageText());
    return alert;
}

Alert* createAlert(const QString& sentence, QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("folderFileNotice"));
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setWindowTitle(QStringLiteral("VimboKelve"));
    alert->setText(messageText());
    alert->setInformativeText(sentence);
    StyledButton* ok = alert->addButton(QStringLiteral("OK"), Alert::Role::accept);
    ok->setObjectName(QStringLiteral("ok"));
    alert->setDefaultButton(ok);
    return alert;
}

} // namespace FolderFileNotice
