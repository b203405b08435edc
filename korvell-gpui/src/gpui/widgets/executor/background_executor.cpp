#include "gpui/widgets/executor/background_executor.hpp"

#include <QCoreApplication>

#include "gpui/core/app/program_info.hpp"

namespace korvell::gpui {

BackgroundExecutor::BackgroundExecutor() {
  // Pooled threads take the pool's name, which fits Linux's 15 bytes.
  pool_.setObjectName(QString::fromUtf8(thread_name::kBackgroundPool.data(), thread_name::kBackgroundPool.size()));
  pool_.setMaxThreadCount(4);
}

BackgroundExecutor::~BackgroundExecutor() { pool_.waitForDone(); }

QObject* BackgroundExecutor::qApp_object() { return QCoreApplication::instance(); }

}  // namespace korvell::gpui
