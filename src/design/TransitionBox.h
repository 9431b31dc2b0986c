#pragma once
#include "design/Motion.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class MotionValue;
class QVariantAnimation;

// Holds one piece of content that comes into view and leaves with a transition: on the way in it starts from
// the transition's insertion look (opacity, vertical offset, blur) and grows to its height; on the way out it
// goes to the removal look and its height closes. Under reduce motion the way in and out is a plain fade.
class TransitionBox : public QWidget {
    Q_OBJECT
public:
    using Transition = TransitionPair (*)(bool reduceMotion);

    TransitionBox(QWidget* content, Transition transition, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Shows or removes the content; `animated` false jumps to the end.
    void setShown(bool shown, bool animated = true);
    // Where the content is going: true from the moment it is shown until it is removed.
    bool isShown() const { return m_shown; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The banners' own transition: in from 8 points above with a fade, out with a fade.
    static TransitionPair bannerTransition(bool reduceMotion);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    int contentHeight(int width) const;
    void apply();

    struct Frame {
        qreal opacity = 1;
        qreal blur = 0;
        QRect place;
    };

    QWidget* m_stage;
    QWidget* m_content;
    Transition m_transition;
    bool m_shown = false;
    bool m_reduceMotion = false;
    MotionValue* m_progress; // 0 out of view, 1 in view
    QPointer<QVariantAnimation> m_fadeAnimation; // the plain fade under reduce motion
    Frame m_frame;
    QPixmap m_picture; // the content while it moves in or out
    bool m_applying = false;
};
