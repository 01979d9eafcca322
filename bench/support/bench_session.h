#pragma once
// The till's side of the bench back ends: the access token they accept and a
// stored session of the bench server. Needs the core library only, so that
// the measured till (vaskorine_bench_till) links none of the back ends.
#include <QByteArray>
#include <QString>

namespace vpos::bench {

// The access token of the fake platform that the benchmarks install.
QString benchAccessToken();

// The signed-in user as the bench server answers it.
QByteArray benchUserJson();

// Preferences of a till that signed in to the bench server before: it opens
// on the table map of "gross" with staff member "/staff/1", and finds the user
// stored as it stored it then (so that its start writes nothing). Into the
// platform's preferences, or into the preferences file in `folder`.
void storeBenchSession(const QString& baseUrl);
void storeBenchSession(const QString& baseUrl, const QString& folder);

}  // namespace vpos::bench
