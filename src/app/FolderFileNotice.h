#pragma once
#include <QString>

class Alert;
class QWidget;

// Tells that a file kept in a project folder could not be written (its old content stays).
namespace FolderFileNotice {

QString messageText(); // "Couldn’t save in your project folder"

// A warning alert with the store's sentence and "OK"; deleted when closed.
Alert* createAlert(const QString& sentence, QWidget* parent = nullptr);

// The same alert for the application's own settings file ("Couldn’t save your settings").
QString settingsMessageText();
QString settingsNotSavedText();
Alert* createSettingsAlert(QWidget* parent = nullptr);

} // namespace FolderFileNotice
