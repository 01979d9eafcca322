#pragma once
// Precompiled for the UI tests.
#include "shared/pch.h"

#include <QSignalSpy>
#include <QTest>
#include <QtTest>

#include <QCoroTask>
