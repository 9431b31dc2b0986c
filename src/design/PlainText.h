#pragma once
#include <QString>

// A tooltip that shows `text` as the characters it holds: Qt takes tooltip text that looks like markup as rich
// text (with images and links), so outside text is escaped into a paragraph of its own. Empty stays empty.
QString plainToolTip(const QString& text);

// `text` as it is drawn: without the explicit direction controls (embeddings, overrides, isolates, marks) that
// would show a name from outside in another order than its characters have ("evil\u202Eexe.txt" would read
// "eviltxt.exe"). Text without them comes back as it is.
QString withoutDirectionControls(const QString& text);
bool hasDirectionControls(const QString& text);

// A menu item's text that shows `text` as it is: "&" would otherwise mark a shortcut letter and vanish, and a tab
// would start the shortcut column.
QString plainMenuText(const QString& text);
