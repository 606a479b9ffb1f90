#pragma once

#include "failure.h"

#include <QByteArray>
#include <QTest>

// Verifies that a step that returns a Failure worked; when it did not, the test fails with the
// step and the reason the user would have read.
#define VERIFY_SUCCEEDS(step) \
    do { \
        const Failure failure_ = (step); \
        QVERIFY2(!failure_, \
                 (QByteArray(#step ": ") + failure_.value_or(QString()).toUtf8()).constData()); \
    } while (false)
