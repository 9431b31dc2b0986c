#pragma once
#include "design/StyledButton.h"
#include "design/Palette.h"
#include "design/SheetParts.h"
#include "design/TextField.h"
#include "design/Typography.h"
#include "projects/Term.h"
#include "design/TintedBox.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class AppSettings;
class FocusRing;
class SheetFrame;
struct CommitEntry;
class QHBoxLayout;
class QVBoxLayout;
class SymbolView;

// The pieces the idea, Edition and version sheets (and the suggest-change form) share beyond the kit.
namespace BranchSheet {

// The kit's text field on the surface, its text inset 14 by 10 points.
class LineField : public TextField {
    Q_OBJECT
public:
    LineField(const QString& placeholder, QWidget* parent = nullptr)
        : TextField(placeholder, Palette::surface, {14, 10, 14, 10}, parent)
    {
    }
};

// A compact chip button: a symbol and a caption in `tint` on a rounded fill, padded 8 by 4 points.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    ChipButton(const QString& symbol, AdaptiveColor tint, AdaptiveColor fill, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    AdaptiveColor m_tint;
    AdaptiveColor m_fill;
    FocusRing* m_focusRing;
};

// The snapshot a sheet acts on: the symbol (11 points), an optional lead-in, the first line of its message, "·"
// and its date, 8 points apart.
QWidget* snapshotRow(const QString& symbol, const QString& leadIn, const CommitEntry& entry);

// The top of a success view: flexible space, the symbol at 32 points and the title; and its bottom: flexible
// space and "Done", which accepts (returned).
void addSuccessTop(QVBoxLayout* column, const QString& symbol, AdaptiveColor tint, const QString& title);
StyledButton* addDoneRow(QVBoxLayout* column, SheetFrame* sheet);

// A rounded pill (14 by 6 points inside) holding a symbol and the given widgets, 6 points apart.
TintedBox* pill(AdaptiveColor fill, SymbolView* symbol, std::initializer_list<QWidget*> content);

} // namespace BranchSheet
