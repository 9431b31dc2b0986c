#pragma once
#include "design/AppContext.h"
#include "git/GitRecords.h"
#include "projects/Project.h"
#include "projects/TossedIdeaStore.h"
#include "services/PullRequest.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QDialog;
class QLabel;
class ProjectBanners;
class ProjectHeaderView;
class TimelineView;

// The names of the sheets the project screen presents.
namespace ProjectSheet {
inline const QString kelveIt = QStringLiteral("kelveIt");
inline const QString whatChanged = QStringLiteral("whatChanged");
inline const QString peek = QStringLiteral("peek");
inline const QString goBack = QStringLiteral("goBack");
inline const QString tryIdea = QStringLiteral("tryIdea");
inline const QString keepIdea = QStringLiteral("keepIdea");
inline const QString tossIdea = QStringLiteral("tossIdea");
inline const QString compare = QStringLiteral("compare");
inline const QString startEdition = QStringLiteral("startEdition");
inline const QString markVersion = QStringLiteral("markVersion");
inline const QString backup = QStringLiteral("backup");
inline const QString publish = QStringLiteral("publish");
inline const QString repoDetails = QStringLiteral("repoDetails");
inline const QString conflict = QStringLiteral("conflict");
inline const QString shareProject = QStringLiteral("shareProject");
inline const QString explain = QStringLiteral("explain");
inline const QString createSuggestion = QStringLiteral("createSuggestion");
inline const QString suggestedChange = QStringLiteral("suggestedChange");
}

class ProjectView;

// What a sheet is built from.
struct SheetRequest {
    AppContext& context;
    Project project;                       // the project as the store holds it now
    std::optional<CommitEntry> entry;      // for the sheets of one timeline entry
    std::optional<QString> prefillMessage; // the kelve-it sheet's first message
    QPointer<ProjectView> view;            // for the sheets that call back (offerEdition, addPullRequest)
    QWidget* parent;                       // the sheet's parent window
    std::optional<PullRequest> pullRequest = std::nullopt; // for the sheet of one suggested change
};

// The screen of one open project: the header, the banners, the suggested changes and the timeline, and every
// sheet opened from them or by a request on the bus. One screen per project: another project gets a new one.
class ProjectView : public QWidget {
    Q_OBJECT
public:
    // Builds an unshown window-modal sheet; the screen opens it and deletes it on close.
    using SheetFactory = std::function<QDialog*(const SheetRequest&)>;
    // Sheet name -> how to build it. A name without a route opens nothing.
    using SheetRoutes = QHash<QString, SheetFactory>;
    // Every sheet of the screen.
    static SheetRoutes defaultSheetRoutes();

    ProjectView(AppContext& context, Project project, QWidget* parent = nullptr,
                SheetRoutes routes = defaultSheetRoutes());
    const SheetRoutes& sheetRoutes() const { return m_routes; }
    ~ProjectView() override;

    // The project as the store holds it now (the screen's own copy when the store has none).
    Project project() const;
    const QUuid& projectId() const { return m_project.id; }
    ProjectHeaderView* header() const { return m_header; }

    ProjectBanners* banners() const { return m_banners; }
    TimelineView* timeline() const { return m_timeline; }

    // ---- sheets
    // Opens the sheet `name` unless it is open already; nothing when it has no route. Returns the sheet shown.
    QDialog* presentSheet(const QString& name, const std::optional<CommitEntry>& entry = std::nullopt);
    QDialog* openSheet(const QString& name) const; // the open sheet of that name, or null
    std::optional<QString> kelvePrefillMessage() const { return m_kelvePrefill; }
    // The mark-version sheet's offer: the start-Edition sheet from that snapshot.
    void offerEdition(const CommitEntry& entry);

    // ---- state the timeline and the suggested changes read
    const QList<PullRequest>& pullRequests() const { return m_pullRequests; }
    void setPullRequests(const QList<PullRequest>& list);
    void addPullRequest(const PullRequest& created); // heads the list
    // Takes the suggested change `number` out of the list (it was accepted or declined).
    void removePullRequest(int number);
    // Opens the sheet of one suggested change.
    QDialog* presentSuggestedChange(const PullRequest& change);
    const QList<TossedIdea>& tossedIdeas() const { return m_tossedIdeas; }
    // The record read for showing number `showing`; dropped when the view was hidden or shown again since.
    void setTossedIdeas(QList<TossedIdea> ideas, quint64 showing);
    bool hasAppeared() const { return m_appeared; }
    // The timeline's search bar.
    bool isSearchOpen() const;
    void toggleSearch();

    // ---- actions of the header and banners
    void switchBranch(const QString& name);
    void makeLocalCopy(const QString& name);
    void pickBackUp();
    void refreshTeammates();
    // Reads the open suggested changes from the host again (when the project is shared with a connected account).
    void loadSuggestedChanges();
    // Counts the changes of the suggested-changes list and the reads started: a read takes effect only while
    // it is the latest.
    quint64 pullRequestsGeneration() const { return m_pullRequestsGeneration; }
    void dismissBackupError();
    // The sentence of the last failed switch or pick-up; empty when none shows.
    QString actionError() const;
    void showActionError(const QString& text); // empty hides it

    // The token a teammates' check of `remoteURL` sends (empty: checked without credentials), or nothing when
    // no check runs.
    static std::optional<QString> teammatesToken(const QString& remoteURL, const AppSettings& settings);

Q_SIGNALS:
    void pullRequestsChanged();
    void appearedChanged(bool appeared);
    // The search bar opens (true) or closes (false, clearing its text and resetting the filter).
    void searchToggled(bool open);
    void tossedIdeasChanged();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    enum class VersionAction { switchBranch, makeLocalCopy, pickBackUp };
    void handleOpenSheet(const QVariantMap& details);
    void handleShortcut(const QVariantMap& details);
    // Reads the folder's status, then opens the kelve-it sheet when there is something to kelve.
    void kelveWithFreshStatus();
    void refreshHeader();
    void forgetUndoneKelveTime();
    void runVersionAction(VersionAction action, const QString& name);
    void connectBanners();
    void connectTimeline();
    bool hasChanges() const;

    AppContext& m_context;
    Project m_project;
    ProjectHeaderView* m_header;
    QWidget* m_errorRow;
    QLabel* m_errorText;
    ProjectBanners* m_banners;
    TimelineView* m_timeline;

    QHash<QString, QPointer<QDialog>> m_sheets;
    std::optional<QString> m_kelvePrefill;
    SheetRoutes m_routes;
    std::optional<PullRequest> m_presentedChange; // for the next suggested-change sheet built
    QList<PullRequest> m_pullRequests;
    QList<TossedIdea> m_tossedIdeas;
    bool m_appeared = false;
    quint64 m_pullRequestsGeneration = 0;
    bool m_leftWhileShown = false; // another program was used while the screen was shown
    quint64 m_showing = 0; // counts showings, so a late appear step of an earlier one does nothing
};
