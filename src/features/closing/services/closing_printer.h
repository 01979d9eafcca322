#pragma once
// Prints a closing report (daily closing or shift closure) on the printer the
// printer choice names, in the order the closings ask: the built-in printer,
// the Windows queue, then a network printer: the branch's receipt printer
// from the back end's branch details, else this till's own. The branch's
// name from the same details goes under the title.
//
//     const ClosingPrintResult result =
//         co_await printClosingReport(containerPointer, branchId, closing::dailyClosingPrint(data, std::nullopt));
//
// The printers report their failures as false, which reads "no printer
// available"; what fails around them (branch details or printer settings
// of the wrong kind) throws.
#include "core/services/printing/layouts.h"
#include "core/state/provider.h"
#include "core/utils/app_runs.h"
#include "core/utils/log.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vpos {

enum class ClosingPrintResult { printed, noPrinter };

// `report.branchName` is replaced by the branch's name (none when its
// details cannot be loaded). Throws ProviderError once the container is gone.
QCoro::Task<ClosingPrintResult> printClosingReport(QPointer<state::ProviderContainer> container, QString branchId,
                                                    ClosingReportData report);

// Prints and says what the cashier must learn: nothing when it printed,
// "Kein Drucker verfügbar" when no printer took it, "Druck fehlgeschlagen: "
// with the German text of a failure around the printers. Never throws.
QCoro::Task<std::optional<Notice>> printClosingReportNotice(QPointer<state::ProviderContainer> container, QString branchId,
                                                            ClosingReportData report);

// Awaits the report that `load` loads and prints it; tells the cashier what
// went wrong: a failed load behind `loadFailurePrefix`, then what
// printClosingReportNotice says. Never throws.
QCoro::Task<> loadAndPrintClosing(QCoro::Task<ClosingReportData> load, QString loadFailurePrefix,
                                  QPointer<state::ProviderContainer> container, QString branchId,
                                  std::function<void(const Notice&)> tell, LogCategory log);

}  // namespace vpos
