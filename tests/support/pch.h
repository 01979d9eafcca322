#pragma once
// Precompiled for the core tests: no widgets.
#include "core/pch.h"

#include <QSignalSpy>
#include <QTest>
#include <QtTest>

#include <QCoroTask>
