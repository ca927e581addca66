// A CAD-side manager whose transport records every exchange and answers as
// the test tells it, with the protected operations opened for the tests, and
// the check of the request envelope every exchange of the CAD side carries.
#ifndef QXVANT_TESTS_MESSAGING_CAD_TEST_SUPPORT_H_
#define QXVANT_TESTS_MESSAGING_CAD_TEST_SUPPORT_H_

#include <gtest/gtest.h>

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

// The envelope of a CAD-side request of `kind`: the kind as its id, the
// channel's name as caption and type, and the number 100.
inline void ExpectRequestEnvelope(const QxModel3DView::DataBinExtention& request, const QxVant::ID& kind) {
  EXPECT_EQ(request.id, kind);
  EXPECT_EQ(request.caption, "AppCustomDataCommunication");
  EXPECT_EQ(request.type, "AppCustomDataCommunication");
  EXPECT_EQ(request.number, 100);
}

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_TESTS_MESSAGING_CAD_TEST_SUPPORT_H_
