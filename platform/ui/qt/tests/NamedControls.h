// Two control classes, one derived from the other, for the lookup of attached controls by name.
#pragma once

#include <QObject>

class NamedControl : public QObject {
    Q_OBJECT
};

class DerivedControl : public NamedControl {
    Q_OBJECT
};
