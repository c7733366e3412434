// What every presenter shares: the report of a device lost for good and the
// overlay drawers' order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ui/presenter.h"
#include "support/guest_bench.h"

namespace {

class PresenterStandIn : public rex::ui::Presenter {
 public:
  void SetWindow(rex::ui::Window*) override {}
  void SetGuestOutput(const uint32_t*, int, int) override {}
  void PaintFromUIThread() override { DrawUI(); }
};

struct NamedDrawer : rex::ui::UIDrawer {
  NamedDrawer(std::string n, std::string* out) : name(std::move(n)), drawn(out) {}
  void Draw(rex::ui::Presenter&) override { *drawn += name; }
  std::string name;
  std::string* drawn;
};

TEST(PresenterTest, ADeviceLostForGoodReachesTheHookWithItsCause) {
  std::vector<bool> told;
  rex::ui::Presenter::SetFatalGpuLossHook([&](bool bad_command) { told.push_back(bad_command); });
  rex::ui::Presenter::ReportFatalGpuLoss(true);
  rex::ui::Presenter::ReportFatalGpuLoss(false);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));

  // With no hook the loss is logged with its cause.
  rex::ui::Presenter::SetFatalGpuLossHook({});
  tb::test::LogCapture log;
  rex::ui::Presenter::ReportFatalGpuLoss(true);
  rex::ui::Presenter::ReportFatalGpuLoss(false);
  EXPECT_TRUE(log.Contains("graphics device lost (reset by a bad command) and no one to tell"));
  EXPECT_TRUE(log.Contains("graphics device lost (removed) and no one to tell"));
  EXPECT_EQ(told.size(), 2u);
}

TEST(PresenterTest, DrawersDrawByOrderAndAnEqualOrderAfterThoseBeforeIt) {
  std::string drawn;
  NamedDrawer a("a", &drawn), b("b", &drawn), c("c", &drawn), d("d", &drawn), e("e", &drawn);
  PresenterStandIn presenter;
  presenter.AddUIDrawer(&a, 5);
  presenter.AddUIDrawer(&b, 1);
  presenter.AddUIDrawer(&c, 5);
  presenter.AddUIDrawer(&d, 9);
  presenter.AddUIDrawer(&e, 4);  // one below an order already there
  presenter.PaintFromUIThread();
  EXPECT_EQ(drawn, "beacd");

  // Added again, a drawer moves to its new order instead of drawing twice.
  drawn.clear();
  presenter.AddUIDrawer(&b, 7);
  presenter.RemoveUIDrawer(&a);
  presenter.PaintFromUIThread();
  EXPECT_EQ(drawn, "ecbd");
}

}  // namespace
