#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Modal folder pickers. The application uses file dialogs; tests install their own answers with setInstance().
class FolderPanels {
public:
    virtual ~FolderPanels() = default;

    // One folder (new folders may be created in the panel), or nothing when the user cancels.
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& message) = 0;
    // One or more folders in the panel's order, or nothing when the user cancels.
    virtual std::optional<QStringList> chooseFolders(const QString& title, const QString& message) = 0;

    // The panels in use: file dialogs unless replaced.
    static FolderPanels& instance();
    static void setInstance(std::shared_ptr<FolderPanels> panels);
};

// The project commands' panels: a folder for a new project, and existing project folders. Nothing when the
// user cancels; the answer goes to the project store.
std::optional<QString> chooseNewProjectFolder();
std::optional<QStringList> chooseExistingProjectFolders();
