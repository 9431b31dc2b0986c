#pragma once
#include <QString>

namespace TestEnv {
// The value of a variable that the test environment exported; fails the calling test loudly when unset.
QString require(const char* name);
}
