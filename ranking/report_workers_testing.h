// For tests: thread starts of ReportWorkers that fail as they do where the
// system has no thread to give, and how many started.
#ifndef KORVEN_RANKING_REPORT_WORKERS_TESTING_H_
#define KORVEN_RANKING_REPORT_WORKERS_TESTING_H_

#include <cstdint>

namespace ranking {

// Of the thread starts of each ReportWorkers made from now on, start t
// (from 0) fails when bit t of failing is set. 0, the default: none fails.
void setFailingThreadStartsForTesting(std::uint32_t failing);

// The worker threads that the ReportWorkers made last started.
unsigned threadsStartedLastForTesting();

}  // namespace ranking

#endif  // KORVEN_RANKING_REPORT_WORKERS_TESTING_H_
