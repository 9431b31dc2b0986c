#pragma once
#include "design/Palette.h"
#include "design/SheetFrame.h"
#include "design/Typography.h"
#include "git/GitRecords.h"
#include "projects/Term.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <optional>

class AppSettings;
class DiffContentView;
class QVBoxLayout;
class StyledButton;

// The "Done" button of a read-only sheet: secondary style, closes the sheet.
StyledButton* doneButton(QDialog* sheet);

// A column centred in all the space given: optionally a symbol (size, tint), then the texts, `spacing` apart.
QWidget* centredState(const QString& symbol, int symbolSize, AdaptiveColor tint, int spacing,
                      const QList<QWidget*>& texts);

// The standard loading state of a diff: the indicator above "Loading changes...".
QWidget* loadingChangesState(int spinnerSize);

// The label a diff sheet's error state writes its sentence in.
QLabel* diffErrorText(AdaptiveColor color);
