#pragma once
#include "design/ErrorLine.h"
#include "design/Palette.h"
#include "design/Picker.h"
#include "design/SheetParts.h"
#include "design/TextField.h"
#include "design/Typography.h"
#include "design/VimboToggle.h"

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QVariant>
#include <QWidget>

class AppSettings;
class FocusRing;
class MotionValue;
class QLineEdit;
class QLayout;
class QMenu;
class PlainButton;
class QVBoxLayout;
class SymbolView;
class TokenLabel;

// One labelled setting: the label over its description, the control at the trailing end, and a 1-point line
// below when `showDivider`.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& label, const QString& description, bool showDivider, QWidget* control,
                QWidget* parent = nullptr);
    QString label() const;
    void setLabel(const QString& text);
    QString description() const;
    void setDescription(const QString& text);
    bool showsDivider() const;
    void setShowDivider(bool show);
    QWidget* control() const { return m_control; }

private:
    TokenLabel* m_label;
    TokenLabel* m_description;
    QWidget* m_divider;
    QWidget* m_control;
};

// A titled card of the settings page: the symbol and title over the content, on a rounded card with its shadow
// and 12 points of space below.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(const QString& icon, const QString& title, QWidget* parent = nullptr);
    QString title() const;
    void setTitle(const QString& title);
    QString icon() const;
    // The column the content goes in.
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SymbolView* m_icon;
    TokenLabel* m_title;
    QVBoxLayout* m_content;
};

// A settings dropdown: the kit's picker at a fixed width.
class SettingsMenu : public Picker {
    Q_OBJECT
public:
    SettingsMenu(int width, QList<Item> items, QWidget* parent = nullptr);
    void setCurrent(const QVariant& value, const QString& shownText = {});
};

// The kit's text field in the dropdown's box: monospace, `width` points wide, masked unless `masked` is false,
// with its placeholder at the text's edge while it is empty.
class BoxedField : public TextField {
    Q_OBJECT
public:
    BoxedField(int width, const QString& placeholder, bool masked = true, QWidget* parent = nullptr);
    QLineEdit* field() const { return edit(); }
    TokenLabel* placeholder() const { return placeholderLabel(); }
};

// The red line under a form: the kit's error line with an 11-point symbol and the sentence in the small font.
inline const ErrorLine::Look settingsErrorLook{.symbolSize = 11, .font = Typography::small, .spacing = 6};

// A tinted panel holding the "info.circle" symbol (accent at `symbolOpacity`) beside `content`.
QWidget* instructionBox(QLayout* content, qreal symbolOpacity);
// The column of a setup step: 12 points above and below, 12 between items.
QVBoxLayout* stepColumn(QWidget* owner);

// A column without margins.
QVBoxLayout* plainColumn(QWidget* owner, int spacing = 0);
// A title over a small text that wraps.
QWidget* titledText(const QString& title, const QString& text);
// The control of a connected account or server: the status symbol, what is connected, and "Disconnect".
QWidget* connectedControl(QWidget* status, QWidget* details, QAbstractButton* disconnect);
// An https page on `host`; `query` items in their order.
QUrl webPage(const QString& host, const QString& path, const QList<QPair<QString, QString>>& query = {});
// Opens an https page in the browser; any other address does nothing.
void openWebPage(const QUrl& page);
// A text button in the accent colour that takes keyboard focus and shows it.
PlainButton* accentLink(const QString& text, const FontToken& font);
// A link in the accent colour with the "arrow.up.right" symbol after it, opening `page`.
QAbstractButton* webLink(const QString& text, const FontToken& font, int symbolSize, const QUrl& page);

// A line of explanation under a row: the "info.circle" symbol beside caption text, inset 8 points.
QWidget* settingsNote(TokenLabel* text, QWidget* below = nullptr);

// A switch that writes its setting when clicked and follows it when it changes elsewhere.
VimboToggle* savingToggle(AppSettings* settings, bool (AppSettings::*get)() const, void (AppSettings::*set)(bool),
                          void (AppSettings::*changed)(), const char* name);
