#pragma once
#include "design/BoundedCache.h"
#include "design/StyledButton.h"
#include "design/Palette.h"
#include "projects/SettingsChoices.h"
#include "screens/project/TimelineModel.h"

#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <optional>

class TimelineView;

// Where the parts of one row lie, relative to the row's top-left corner (x 0 is the graph column's left edge).
struct TimelineRowGeometry {
    qreal height = 0;
    QRectF block;       // the content block with its background
    QRectF headerLine;  // badge and message
    QList<QRectF> chips; // one per version tag
    QRectF infoLine;
    QRectF description; // the idea's description, when shown
    QRectF ideaActions; // Keep and Toss, when shown
    QRectF actions;     // the action buttons, when shown
    QList<QRectF> buttons; // each button of the hovered row, in the order of its actions; a long row wraps
};

// One button of the hovered row.
struct TimelineRowAction {
    QString name; // the button's object name
    ButtonStyle style;
    QString symbol;
    QString label;
    QString git;
    QString description;
    bool ideaRow = false; // Keep and Toss, on their own line above the others
    std::optional<Term> term = std::nullopt; // the label's term, whose git part is dimmed at the middle level
};

// Paints the rows of the timeline: each with its share of the lane graph, its dot, its content block, and the
// day headers, the start card and the space for "Load earlier saves".
class TimelineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TimelineDelegate(TimelineView* view);

    // Heights of the hover buttons, measured once from real buttons.
    void setButtonHeights(qreal ideaRow, qreal actionRow);
    TimelineRowGeometry rowGeometry(const TimelineItem& item, bool hovered, qreal width, qreal spineWidth) const;
    qreal itemHeight(const TimelineItem& item, bool hovered, qreal width, qreal spineWidth) const;
    // The height a row of the view's model takes, rounded up.
    qreal rowHeight(int row, qreal width) const;
    // The same for a row at rest, which no width changes.
    qreal restHeight(const TimelineItem& item) const;
    // The least a snapshot's row (or a stub's) takes at rest.
    qreal shortestRowHeight() const;
    // A button's natural width, measured once per label on a real button.
    qreal buttonWidth(const TimelineRowAction& action) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Loads the face search marks are drawn in (that of auto-saves, or of the other rows) and draws its common
    // glyphs once, as `w` would paint them, so that the first search's rows find them ready.
    void prepareMarks(const QWidget* w, bool autoSaves) const;

    // Whether the item's content block casts a shadow beyond its row (an idea's does).
    static bool castsShadow(const TimelineItem& item);

    using QStyledItemDelegate::sizeHintChanged;

    static constexpr qreal sidePadding = 28;

private:
    qreal layOutActiveParts(TimelineRowGeometry& g, const TimelineItem& item, qreal left, qreal contentWidth,
                            qreal y) const;
    void paintCommit(QPainter& p, const TimelineItem& item, const QRectF& rect, bool hovered, Look look,
                     const QWidget* w) const;
    void paintMessage(QPainter& p, const TimelineItem& item, const QRectF& line, const QWidget* w) const;

    TimelineView* m_view;
    qreal m_ideaButtons = 26;
    qreal m_actionButtons = 24;
    mutable QHash<QString, qreal> m_buttonWidths;
    struct Description {
        QString text;
        qreal width = -1;
        qreal height = 0;
    };
    mutable Description m_description; // the last one measured

    // Texts as painted, kept from frame to frame: shaping them is most of what painting a row costs.
    // A text laid out once in its font, and its width.
    struct ShapedText {
        qreal width = 0;
        QStaticText shaped;
    };
    using DateText = ShapedText;   // in the info line's font
    using HeaderText = ShapedText; // a day header's label, in its font
    const DateText& dateText(const QDateTime& date) const;
    const HeaderText& headerText(const QString& label) const;
    // "1 file", "2 files"…, laid out once in the info line's font.
    const QStaticText& filesText(int count) const;
    // The date, and the number of files changed unless the row is an auto-save.
    void paintInfoLine(QPainter& p, const CommitEntry& commit, CommitType::Kind kind, const QRectF& info,
                       const QWidget* w) const;
    struct Elided {
        qreal width = -1;
        QString text;
        QStaticText shaped; // the text laid out once in the row's font, painted as it is
    };
    // The row's message without direction controls, shortened to `width` in `font` (the row's own).
    const Elided& elidedMessage(const TimelineItem& item, const QFont& font, qreal width) const;
    // The same composed to NFC and cut into pieces at the search's occurrences, for a row while a search is on.
    struct MarkedPiece {
        qreal x = 0; // from the message's left edge
        bool marked = false;
        QStaticText shaped;
    };
    struct Marked {
        qreal width = -1;
        QString shown;
        QString query; // the search the pieces were cut for
        QList<MarkedPiece> pieces;
    };
    const Marked& markedMessage(const TimelineItem& item, const QFont& font, const QFont& bold,
                                const TimelineQuery& query, qreal width) const;
    // A few screens' worth of rows scrolled through.
    static constexpr qsizetype kTextCacheLimit = 4096;
    mutable BoundedCache<std::pair<qint64, qint64>, DateText> m_dates{kTextCacheLimit}; // by day's end and time
    mutable qint64 m_datesUntil = 0;
    mutable BoundedCache<int, QStaticText> m_files{kTextCacheLimit}; // by count
    mutable BoundedCache<QString, HeaderText> m_headers{kTextCacheLimit}; // by label
    mutable BoundedCache<QString, Elided> m_messages{kTextCacheLimit}; // by snapshot
    mutable BoundedCache<QString, Marked> m_marked{kTextCacheLimit}; // by snapshot
};
