// The physics and aiming numbers of the service's settings reply reach the
// table window, as the account hands them over after a login.
#include "lobby_fixture.h"
#include "lobby/ui/web_session.h"
#include "render/ui/table_window.h"

namespace qv::lobby::testing {
namespace {

TEST_F(LobbyTest, ServiceSettingsReachTheTablesShotsAndAiming) {
  StartedProgram p = startProgram(environment());
  ASSERT_TRUE(p.lobby);
  render::TableWindow& table = *p.lobby->tableWindow();
  EXPECT_EQ(table.tableState().physics, sim::PhysicsSettings{});
  EXPECT_EQ(table.aimSettings(), sim::AimSettings{});

  web::ServerSettings reply;
  reply.rollingDecay = 0.002f;
  reply.slidingStep = 0.003f;
  reply.spinGain = 4.0f;
  reply.aimSpread = 1.5f;
  reply.aimWobbleDivisor = 500.0f;
  p.lobby->web().applyServerSettings(reply);
  EXPECT_EQ(table.tableState().physics, (sim::PhysicsSettings{0.003f, 4.0f, 0.002f}));
  EXPECT_EQ(table.aimSettings(), (sim::AimSettings{1.5f, 500.0f}));

  // Numbers out of bounds: the built-in ones instead.
  reply.rollingDecay = -1.0f;
  reply.aimWobbleDivisor = 0.0f;
  p.lobby->web().applyServerSettings(reply);
  EXPECT_EQ(table.tableState().physics, sim::PhysicsSettings{});
  EXPECT_EQ(table.aimSettings(), (sim::AimSettings{1.5f, 3000.0f}));

  // A new game keeps them.
  reply.rollingDecay = 0.002f;
  p.lobby->web().applyServerSettings(reply);
  table.startPractice(sim::GameKind::Snooker);
  EXPECT_EQ(table.tableState().physics.rollingDecay, 0.002f);
}

}  // namespace
}  // namespace qv::lobby::testing
