#pragma once
#include "design/Palette.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class AppSettings;
class MotionValue;
class QGraphicsOpacityEffect;
class StyledButton;
class TokenLabel;

// The welcome tour: four pages paged with "Back" and "Next", left with "Get started" on the last one, which
// records for good that the introduction has been seen. The texts are the same at every naming level.
class WelcomeSheet : public SheetFrame {
    Q_OBJECT
public:
    static constexpr QSize sheetSize{540, 520};

    struct Tip {
        QString icon;
        QString text;
    };
    struct Page {
        QString icon;
        AdaptiveColor iconColor;
        AdaptiveColor iconBg;
        bool useLogo = false;
        QString title;
        QString subtitle;
        QString body;
        QList<Tip> tips;
    };
    static const QList<Page>& pages();

    WelcomeSheet(AppSettings* settings, QWidget* parent = nullptr);

    int currentPage() const { return m_currentPage; }
    // "1 of 4".
    QString counterText() const;
    StyledButton* backButton() const { return m_back; }
    // "Next", or "Get started" on the last page.
    StyledButton* forwardButton() const { return m_forward; }
    QWidget* pageView() const { return m_page; }
    // The widths the indicator's dots are drawn at now.
    QList<qreal> dotWidths() const;

    void next();
    void back();
    void finish();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPage(int index);

    QPointer<AppSettings> m_settings;
    int m_currentPage = 0;
    QWidget* m_pageArea;
    QPointer<QWidget> m_page;
    QWidget* m_dots;
    StyledButton* m_back;
    StyledButton* m_forward;
    TokenLabel* m_counter;
    MotionValue* m_pageOffset;
    MotionValue* m_pageOpacity;
    QPointer<QGraphicsOpacityEffect> m_pageEffect;
};
