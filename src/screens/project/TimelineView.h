#pragma once
#include "design/AppContext.h"
#include "design/StyledButton.h"
#include "design/Palette.h"
#include "design/PlainButton.h"
#include "design/timeline/TimelineGeometry.h"
#include "projects/Project.h"
#include "projects/SettingsChoices.h"
#include "screens/project/TimelineDelegate.h"
#include "screens/project/TimelineListView.h"
#include "screens/project/TimelineModel.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class MotionValue;
class StyledButton;
class TimelineRefreshBar;
class TimelineSearchBar;
class TimelineStatePanel;

// The timeline of the project screen: the title row with the search toggle, the search bar, the refresh strip,
// and the list of snapshots over the lane graph (or its loading, empty or no-match state). Follows the folder
// watcher; the buttons of the row under the pointer are real buttons on one overlay.
class TimelineView : public QWidget {
    Q_OBJECT
public:
    TimelineView(AppContext& context, Project project, QWidget* parent = nullptr);
    ~TimelineView() override;

    // ---- the search bar, opened by its toggle or the search shortcut
    bool isSearchOpen() const { return m_searchOpen; }
    void setSearchOpen(bool open); // closing clears the text and resets the filter
    void toggleSearch();
    QString searchText() const { return m_model->searchText(); }
    void setSearchText(const QString& text);
    CommitTypeFilter activeFilter() const { return m_model->filter(); }
    void setActiveFilter(CommitTypeFilter filter);
    void setTossedIdeas(QList<TossedIdea> ideas);
    void setProject(const Project& project);

    // The tag popover's content: built for one tag; it calls `dismiss` when done (after a rename or removal).
    // Without a factory a tag chip opens nothing.
    using TagPopoverFactory =
        std::function<QWidget*(const VersionTag& tag, const QString& projectFolder, std::function<void()> dismiss)>;
    void setTagPopoverFactory(TagPopoverFactory factory) { m_tagPopoverFactory = std::move(factory); }

    // ---- what tests and the gallery read
    TimelineModel* model() const { return m_model; }
    TimelineListView* list() const { return m_list; }
    TimelineDelegate* delegate() const { return m_delegate; }
    TimelineSearchBar* searchBar() const { return m_searchBar; }
    TimelineRefreshBar* refreshBar() const { return m_refreshBar; }
    TimelineStatePanel* statePanel() const { return m_state; }
    QAbstractButton* searchToggle() const { return m_toggleButton; }
    QWidget* titleRow() const { return m_titleRow; }
    // The active snapshot row (under the pointer, or the keyboard's current row): its id, or empty.
    QString hoveredId() const { return m_hoveredId; }
    int hoveredRow() const;
    // Whether the keyboard chose the active row (it then shows a focus ring).
    bool isKeyboardRow() const { return m_keyboardRow; }
    void setHoveredRow(int row); // -1: none
    // How far the active look of the row with `id` has come: 0 at rest, 1 fully active. `dot` follows the
    // screen motion, the rest the hover motion; both jump at once under reduce motion.
    qreal hoverProgress(const QString& id, bool dot = false) const;
    // The overlay of the active row's buttons (null while none shows) and its shown buttons in order, by object
    // name: "keep", "toss", "compare", "peek", "goBack", "undo", "markVersion", and "tag:<id>" for the chips.
    QWidget* actionOverlay() const;
    QList<QAbstractButton*> hoverButtons() const;
    // The buttons a hovered row offers, at the chosen naming level.
    QList<TimelineRowAction> rowActions(const TimelineItem& item) const;
    std::optional<QString> activeTagPopover() const { return m_activeTag; }
    QWidget* tagPopover() const { return m_popover; }
    // The snapshot rows' tops at rest in the list's content coordinates, by row of the model's layout, and the
    // graph the rows paint their share of.
    const TreeRowPositions& positions() const { return m_positions; }
    const TimelineGraphGeometry& graph() const { return m_graph; }
    // Where a row starts, the active row's growth counted; rowTop(rowCount) is the end of the last row.
    qreal rowTop(int row) const;
    // The row at content y, or -1 below the last one.
    int rowAt(qreal y) const;
    bool hasRowTops() const { return m_tops.size() == m_model->rowCount() + 1; }
    // How far beyond its rectangle a row may paint (an idea's shadow): the most for any row, and row `row`'s.
    static QMarginsF rowReach();
    QMarginsF rowReach(int row) const;
    NamingStyle namingStyle() const;
    QDateTime projectCreatedAt() const { return m_project.createdAt; }

    // Without a folder watcher in the context (gallery, benchmarks) the timeline shows what it is given.
    void showInputs(TimelineInputs inputs, bool isLoading = false, bool isRefreshing = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // A row's button asks for a sheet: "peek", "goBack", "keepIdea", "tossIdea", "compare" or "markVersion",
    // with the row's snapshot.
    void sheetRequested(const QString& sheet, const std::optional<CommitEntry>& entry);
    void undoFinished(bool succeeded);
    // The search bar opened (true) or closed (false, its text cleared and the filter reset).
    void searchToggled(bool open);

private:
    // The title with the search toggle.
    QWidget* buildTitleRow();
    // The rows follow the model's changes, the hover and the overlay the list's pointer, width and scrolling.
    void followModelAndList();
    // The list's current snapshot made current again after the rows changed.
    void keepCurrentRow();
    void followWatcher();
    void pullInputs();
    void refreshState(bool isLoading, bool isRefreshing);
    // The model's search and filter; the rows the list shows (and a viewport more) come at once, the rest after.
    void filterModel(CommitTypeFilter filter, const QString& searchText);
    void showRefreshStrip(bool shown);
    // Lays the rows out from `from` on, the ones above as they are.
    void relayoutRows(qsizetype from = 0);
    // The rows' places put aside as a search or filter comes in force, or taken back (true) when the rows shown
    // before it are shown again as they were.
    void putRowsAside();
    bool takeRowsBack();
    // The lines of the rows placed, from `from` on when a page was added below; then the rows shown.
    void drawRestLines(qsizetype from);
    // Measures the active row again: the rows below it move by what it grows, the graph with them; all rows are
    // painted again unless the caller paints what changed.
    void measureActiveRow(bool repaintAll = true);
    // Paints rows `first` to `last` again, with what they draw beyond their edges.
    void updateRows(int first, int last);
    // The rows below `last` moved from `before` (in the viewport, at scroll `offset`) to where they stand now: in
    // the lower half of the viewport they are painted again, else their pixels are moved and only what the move
    // bares is painted.
    void moveRowsBelow(int before, int last, int offset);
    void pointerMoved(QPoint pos);
    void placeOverlay();
    void rebuildOverlay();
    // Shows a hidden widget over the list's rows, painted with them.
    void showOverRows(QWidget* widget);
    // The button of `action`, made (with its hint) the first time and labelled for it; shown by the caller.
    StyledButton* actionButton(const TimelineRowAction& action);
    void ensureChipButtons(qsizetype count);
    // Called after the list painted its rows: what the first hover and the first search keystroke need is made
    // in the turns of the event loop that follow, a part in each (again when the rows or the log changed).
    void rowsPainted();
    void prepareTouch();
    // Once the search opens: the memory its first keystrokes use read ahead, a slice a turn.
    void warmSearch();
    // The buttons and hotspots of every kind of row shown, hidden, and the widths of their labels measured.
    void prepareHover();
    void animateHover(const QString& id, int row, bool active);
    // The row of a moving row `id`, `known` where it was last found (updated).
    int rowOfMotion(const QString& id, int& known) const;
    void triggerAction(const QString& name);
    bool focusInOverlay() const;
    enum class KeyMove { up, down, pageUp, pageDown, home, end };
    QModelIndex keyboardTarget(KeyMove move) const;
    friend class TimelineListView;
    void openTagPopover(const VersionTag& tag, QAbstractButton* chip);
    void closeTagPopover();
    void startUndo(const CommitEntry& entry);
    void ensureLoadMoreButton();
    // Within about a screen of "Load earlier saves", the next page is read ahead.
    void readAheadWhenNear();
    void checkReadAheadSoon(); // readAheadWhenNear a frame on

    AppContext& m_context;
    Project m_project;
    QList<TossedIdea> m_tossed;
    bool m_searchOpen = false;
    TagPopoverFactory m_tagPopoverFactory;

    TimelineModel* m_model;
    TimelineDelegate* m_delegate;
    QWidget* m_titleRow;
    PlainButton* m_toggleButton;
    TimelineSearchBar* m_searchBar;
    TimelineRefreshBar* m_refreshBar;
    QWidget* m_refreshHolder;
    TimelineStatePanel* m_state;
    TimelineListView* m_list;

    QList<qreal> m_tops; // one per row at rest, then the end of the last
    TreeRowPositions m_positions;
    TimelineGraphLines m_restLines; // the lines of the rows at rest
    TimelineGraphGeometry m_restGraph; // for the rows at rest
    TimelineGraphGeometry m_graph;     // with the active row grown
    int m_grownRow = -1;               // the row taller than at rest, and by how much
    qreal m_growth = 0;
    qreal m_laidOutSpine = 0; // the lanes' width the rows were laid out with
    struct PlacedRows {
        QList<qreal> tops;
        TreeRowPositions positions;
    };
    PlacedRows m_asideRows; // those of the rows shown before the search or filter in force
    QString m_hoveredId;
    mutable int m_hoveredRow = -1; // where m_hoveredId was last found
    struct RowMotion {
        MotionValue* dot = nullptr;
        MotionValue* content = nullptr;
        int row = -1; // where the row was last found
    };
    QHash<QString, RowMotion> m_motions; // the rows moving into or out of their active look
    QWidget* m_overlay = nullptr;
    QHash<QString, StyledButton*> m_actionButtons; // by action name, re-labelled for each row
    QList<StyledButton*> m_shownButtons;           // in the active row's order
    QList<QAbstractButton*> m_chipButtons;         // the first ones stand over the active row's chips
    int m_shownChips = 0;
    bool m_keyboardRow = false; // the active row was chosen with the keyboard
    QString m_currentId; // the list's current snapshot, kept while a search hides it
    std::optional<QString> m_activeTag;
    QPointer<QWidget> m_popover;
    bool m_undoRunning = false;
    bool m_preparing = false;
    bool m_warming = false; // warmSearch() is to run
    bool m_hoverPrepared = false; // for the rows as they are since they were last rebuilt
    int m_marksPrepared = 0; // the faces of search marks drawn ahead
    bool m_loading = false;
    QTimer m_readAheadCheck; // once the list's geometry has settled
    bool m_refreshing = false;
};
