// A CAD-side manager whose transport records every exchange and answers as
// the test tells it, with the protected operations opened for the tests.
#ifndef QXVANT_TESTS_MESSAGING_CAD_TEST_SUPPORT_H_
#define QXVANT_TESTS_MESSAGING_CAD_TEST_SUPPORT_H_

#include <mutex>
#include <optional>
#include <vector>

#include "qxvant/cad_asynch_event_mng.h"

namespace QxVantAppAsynchCMDManager {

class RecordingCad : public CCADAsynchEventMng {
 public:
  struct Exchange {
    QxModel3DView::DataBinExtention request;
    QxModel3DView::DataBinExtention answer;
    int32_t n;
  };

  RecordingCad() = default;
  ~RecordingCad() override = default;

  using CCADAsynchEventMng::GetQueryStepOfMiliSecond;
  using CCADAsynchEventMng::PollLoop;
  using CCADAsynchEventMng::QueryCallbackMessage;
  using CCADAsynchEventMng::ReceiveMsgDispatch;

  // The module's own transport, as the base class has it.
  bool BaseTransport(const QxModel3DView::DataBinExtention& request, QxModel3DView::DataBinExtention& answer) {
    return CCADAsynchEventMng::SendDataBy3DControl(request, answer, 0);
  }

  // What the transport answers from now on (nothing: it fails).
  void SetReply(const std::optional<QxModel3DView::DataBinExtention>& reply) {
    std::lock_guard<std::mutex> guard(mutex_);
    reply_ = reply;
  }
  std::vector<Exchange> Exchanges() {
    std::lock_guard<std::mutex> guard(mutex_);
    return exchanges_;
  }

 protected:
  bool SendDataBy3DControl(const QxModel3DView::DataBinExtention& request, QxModel3DView::DataBinExtention& answer,
                           int32_t n) override {
    std::lock_guard<std::mutex> guard(mutex_);
    exchanges_.push_back(Exchange{request, answer, n});
    if (!reply_) return false;
    answer = *reply_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::optional<QxModel3DView::DataBinExtention> reply_;
  std::vector<Exchange> exchanges_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_TESTS_MESSAGING_CAD_TEST_SUPPORT_H_
