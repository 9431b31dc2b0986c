/*
 * Only hands the parent on to QObject, whose ownership rules apply.
 */
#include "projects/AppEvents.h"

AppEvents::AppEvents(QObject* parent) : QObject(parent) {}
