#pragma once
#include <QImage>
#include <optional>
#include <QString>
#include <QWidget>

// A person's picture in a circle: loaded from an https address, a plain circle while it loads or when it fails,
// and the person symbol on the circle when there is no usable address.
class AvatarView : public QWidget {
    Q_OBJECT
public:
    AvatarView(const std::optional<QString>& address, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    bool hasPlaceholderSymbol() const { return !m_usable; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_size;
    bool m_usable = false;
    QImage m_picture;
};
