#pragma once
#include "shared/pch.h"

#include <QSignalSpy>
#include <QTest>
#include <QtTest>

#include <QCoroTask>
