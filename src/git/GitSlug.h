#pragma once
#include <QString>

namespace GitService {

// A name made safe for a branch or tag: lower-cased, cut into runs of Unicode letters, marks and digits joined
// by "-", at most `maxLength` user-perceived characters, never ending in "-". May be empty.
QString slug(const QString& text, int maxLength);

} // namespace GitService
