#pragma once
#include "services/FTPListing.h"
#include "services/FTPSettings.h"

#include <QWidget>
#include <functional>
#include <optional>

class Alert;
class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TokenLabel;
class TokenLabel;
class ProgressSpinner;
class ChipButton;

// The folder on the web server that receives an upload: the current folder, its sub-folders to open, the
// parent to go up to, a new folder to create and a folder to delete after a confirmation. Every request reads
// the server settings afresh through `config`; names from the server reach the tools only through the
// publishing service's escaping.
class ServerFolderPicker : public QWidget {
    Q_OBJECT
public:
    // `startPath` is the project's saved folder ("/" when it has none); with `lookUpHome` the first start asks
    // the server for the account's working folder instead.
    ServerFolderPicker(std::function<FTPConfig()> config, const QString& startPath, bool lookUpHome,
                       QWidget* parent = nullptr);

    QString remotePath() const { return m_path; }
    const QList<RemoteEntry>& entries() const { return m_entries; }
    bool isLoading() const { return m_loading; }
    bool isCreating() const { return m_creating; }
    bool isDeleting() const { return m_deleting; }
    std::optional<QString> error() const { return m_error; }
    // What the start-up says about the remembered folder when the server has no such folder; empty otherwise.
    QString notice() const;
    bool isNewFolderShown() const { return m_newFolderShown; }
    // The names of the folder rows shown now.
    QStringList shownFolders() const;

    // The folder list's height: 150 points, or less (down to 90) where the sheet has no more room.
    void setListHeight(int height);
    int listHeight() const;

    // The start-up: the working-folder lookup (at most once), then the listing.
    void start();
    void loadRemoteFolder();
    void navigateInto(const QString& name);
    void navigateUp();
    void showNewFolder();
    void createFolder();
    // Asks to delete the folder `name` of the current folder; deletes it once the person confirms.
    void askToDelete(const QString& name);
    void deleteFolder(const QString& name);

    // The confirmation that deleting `name` asks for.
    static Alert* deleteConfirmation(const QString& name, QWidget* parent);
    // The question for an SFTP server met for the first time: its key's fingerprint, to trust or not.
    static Alert* hostKeyQuestion(const QString& host, const QString& fingerprint, QWidget* parent);
    // The sentence when the person did not trust the server's key.
    static QString untrustedSentence();
    // Shows a listing without asking the server (the pictures); start() then does nothing.
    void showState(const QString& path, QList<RemoteEntry> entries, std::optional<QString> error, bool loading);
    void setNewFolderName(const QString& name);
    // Says that the remembered folder `missingFolder` wasn't found on the server, so the list starts at home.
    void showMissingFolder(const QString& missingFolder);

    // "/" + name, "/site" + "img" -> "/site/img"; the name is neither escaped nor checked.
    static QString joined(const QString& folder, const QString& name);
    // "/site/img" -> "/site", "/site/" and "/site" -> "/", "site" -> "/".
    static QString parentOf(const QString& path);
    // The sentence for a typed folder name that can't be used, or none.
    static std::optional<QString> nameProblem(const QString& name);

Q_SIGNALS:
    void loadingChanged(bool loading);
    void pathChanged(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addNewFolderRow(QVBoxLayout* boxColumn);
    void buildFolderBox(QVBoxLayout* column);
    // Lists the current folder (at start-up: looks up the home folder first when asked to, and falls back to it
    // when the remembered folder is missing); a new server key is asked about, then the listing runs again.
    void list(bool startUp, bool lookUpHome);
    void askToTrust(const QString& fingerprint, std::function<void()> retry);
    FTPConfig config() const;
    void setLoading(bool loading);
    void setPath(const QString& path);
    void setError(std::optional<QString> error);
    void refresh();
    void rebuildList();
    // Lists the path typed into the current-folder field.
    void openTypedPath();
    // The list's parent and folder buttons, top to bottom.
    QList<QAbstractButton*> listItems() const;
    void makeTabStop(QAbstractButton* item);
    // Moves the keyboard from `from` for an arrow, Home or End key; false for any other key.
    bool moveInList(QAbstractButton* from, int key);

    std::function<FTPConfig()> m_config;
    QString m_path;
    QList<RemoteEntry> m_entries;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_newFolderShown = false;
    bool m_creating = false;
    bool m_deleting = false;
    bool m_lookUpHome = false;
    bool m_didResolveHome = false;
    bool m_started = false;
    QString m_acceptedHostKey;

    ProgressSpinner* m_headingSpinner;
    QLineEdit* m_pathField;
    TokenLabel* m_notice;
    QWidget* m_newFolderRow;
    QWidget* m_newFolderDivider;
    QLineEdit* m_nameField;
    ChipButton* m_create;
    ChipButton* m_cancelNew;
    ProgressSpinner* m_createSpinner;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QWidget* m_actionDivider;
    QWidget* m_actionBar;
    ChipButton* m_newFolder;
    ChipButton* m_reload;
};
