#pragma once
#include "projects/Project.h"
#include "screens/project/VersionSwitcherPill.h"

#include <QUrl>
#include <QWidget>
#include <optional>

class AppSettings;
class HintState;
class QHBoxLayout;
class QLabel;
class QMenu;
class ChipButton;
class StatusPill;
class StyledButton;

// What the header shows of the project and its folder.
struct ProjectHeaderState {
    Project project;
    bool hasChanges = false;
    bool isOnIdeaBranch = false;
    bool isOnSideCopy = false;
    bool isDetachedHead = false;
    bool canShare = false;          // "Invite people" is offered
    bool hasVersionSwitcher = true; // the version pill may show
    VersionSwitcherState versions;
    bool operator==(const ProjectHeaderState&) const = default;
};

// The link to the project's page on its code host: the address opened and the label shown.
struct CloudLink {
    QUrl url;
    QString label; // "GitHub", "Bitbucket" or "Open"
    bool operator==(const CloudLink&) const = default;
};

namespace ProjectHeader {
// The web page of a remote address: http(s) with a host and no user name or password, or an scp-style address
// (user@host:owner/repo) turned into https://host/owner/repo; a final ".git" dropped. Nothing otherwise.
std::optional<CloudLink> cloudLink(const std::optional<QString>& remoteURL);
}

// The band across the top of the project screen: name, folder, cloud link, version switcher, status pill, the
// "More" menu, the idea buttons and Kelve it. It keeps no state beyond what it was given and only emits what
// was chosen; opening the folder and the web page are its own.
class ProjectHeaderView : public QWidget {
    Q_OBJECT
public:
    ProjectHeaderView(AppSettings* settings, HintState* hints, QWidget* parent = nullptr);

    // The height every header is laid out at, measured once on a header of its own: what an empty project screen
    // draws before its header is built.
    static int frameHeight(AppSettings* settings, HintState* hints);

    void setState(const ProjectHeaderState& state);
    const ProjectHeaderState& state() const { return m_state; }

    VersionSwitcherPill* versionSwitcher() const { return m_switcher; }
    QMenu* moreMenu() const { return m_moreMenu; }
    // Fills the "More" menu from the current state; the menu does this itself each time it opens.
    void rebuildMoreMenu();

Q_SIGNALS:
    void kelveItClicked();
    void tryIdeaClicked();
    void keepIdeaClicked();
    void tossIdeaClicked();
    void backupRequested();
    void publishRequested();
    void shareRequested();
    void switchBranchRequested(const QString& branch);
    void makeLocalCopyRequested(const QString& branch);
    void refreshTeammatesRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitle(QHBoxLayout* row);
    void buildToolbar(QHBoxLayout* row);
    void rebuild();
    void applyColours();
    void applyTooltips();

    AppSettings* m_settings;
    HintState* m_hints;
    ProjectHeaderState m_state;
    QLabel* m_name;
    QLabel* m_path;
    ChipButton* m_showFolder;
    ChipButton* m_cloudLink;
    VersionSwitcherPill* m_switcher;
    QHBoxLayout* m_pillSlot;
    QHBoxLayout* m_buttons;
    StatusPill* m_statusPill = nullptr;
    StyledButton* m_more;
    QMenu* m_moreMenu;
    StyledButton* m_tryIdea;
    StyledButton* m_keep;
    StyledButton* m_toss;
    StyledButton* m_kelveIt;
};
