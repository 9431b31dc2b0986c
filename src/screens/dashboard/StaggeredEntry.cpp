/*
 * Turns one progress value from 0 to 1 into the opacity and vertical offset of a list item.
 * setReleased() drives the value, and the getters compute from it at the moment they are called.
 */
#include "screens/dashboard/StaggeredEntry.h"

#include "design/Motion.h"
#include "design/MotionValue.h"

StaggeredEntry::StaggeredEntry(int index, std::function<void()> onChange, QObject* parent)
    : QObject(parent), m_index(index), m_progress(new MotionValue(0, std::move(onChange), this))
{
}

void StaggeredEntry::setReleased(bool released)
{
    // A repeated call with the same state is ignored, so it can't restart a running entry.
    if (released == m_released)
        return;
    m_released = released;
    // Withdrawal is never animated: the value drops to 0 at once, ready for the next entry.
    if (!released || Motion::reduceMotion()) {
        m_progress->jumpTo(released ? 1 : 0);
        return;
    }
    // The delay is scaled from seconds to whole milliseconds, so 0.15 becomes 150.
    m_progress->animateTo(1, Motion::entry, qRound(Motion::staggerDelay(m_index) * 1000));
}

qreal StaggeredEntry::opacity() const
{
    return m_progress->value();
}

qreal StaggeredEntry::offset() const
{
    // At progress 0.25 the item is 8 * 0.75 = 6 points low.
    return Motion::reduceMotion() ? 0 : 8 * (1 - m_progress->value());
}

bool StaggeredEntry::isSettled() const
{
    return m_released && m_progress->value() >= 0.999;
}
