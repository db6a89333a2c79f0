#pragma once
// Soft constraint rows: the joint drives and limit springs as implicit spring–damper rows.
//
// A spring k with damper d over a step h gives a row the bias factor β/h = k / (d + h k) and the
// softness γ = 1 / (h (d + h k)). The row's velocity equation is then
//   J v − v_target + (β/h) C + γ λ = 0,  solved as  Δλ = −(J v − v_target + (β/h) C + γ λ) / (J M⁻¹ Jᵀ + γ)
// with its accumulated impulse λ clamped to ± greatest force × h. Stiff springs stay stable (γ → 0 is a
// hard row) and soft ones yield to a steady load F by exactly F / k.
//
// The constraint writes a soft row as an ordinary motor or limit row whose target velocity already holds
// the bias, and marks it with its cfm set to −γ (a cfm Bullet itself never makes). SoftRowSolver finds
// the marked rows after Bullet has set them up and gives them the soft form above.

#include <BulletDynamics/MLCPSolvers/btDantzigSolver.h>
#include <BulletDynamics/MLCPSolvers/btMLCPSolver.h>
#include <btBulletDynamicsCommon.h>

namespace bm::physics {

struct SoftStep {
  /// β / h: how much of the position error is asked back per second.
  float bias_rate = 0;
  /// γ, in the units of the row's inverse mass.
  float softness = 0;
  /// Neither spring nor damper: no row at all.
  bool off = true;
};

/// The soft step of spring `k` and damper `d` over `h` seconds (negative values count as 0).
SoftStep SoftStepOf(float k, float d, float h);

/// Gives the soft form to the rows marked by a negative cfm.
void SoftenRows(btConstraintArray& rows, const btAlignedObjectArray<btSolverBody>& bodies);

/// Bullet's sequential-impulse solver with soft rows.
class SoftRowSolver : public btSequentialImpulseConstraintSolver {
 protected:
  void convertJoints(btTypedConstraint** constraints, int count, const btContactSolverInfo& info) override {
    btSequentialImpulseConstraintSolver::convertJoints(constraints, count, info);
    SoftenRows(m_tmpSolverNonContactConstraintPool, m_tmpSolverBodyPool);
  }
};

/// A direct solver for islands that hold joints: chains of stiff joints (an arm of ten hinges) converge
/// in one solve where the iterations would need hundreds.
class SoftDirectSolver : public btMLCPSolver {
 public:
  SoftDirectSolver() : btMLCPSolver(&dantzig_) {}

 protected:
  void convertJoints(btTypedConstraint** constraints, int count, const btContactSolverInfo& info) override {
    btMLCPSolver::convertJoints(constraints, count, info);
    SoftenRows(m_tmpSolverNonContactConstraintPool, m_tmpSolverBodyPool);
  }
  void createMLCPFast(const btContactSolverInfo& info) override;
  void createMLCP(const btContactSolverInfo& info) override;

 private:
  void AddSoftness();
  btDantzigSolver dantzig_;
};

/// The world's solver: islands with joints and few enough rows go to the direct solver, the rest to
/// the iterations.
class IslandSolver : public btConstraintSolver {
 public:
  btScalar solveGroup(btCollisionObject** bodies, int num_bodies, btPersistentManifold** manifolds, int num_manifolds,
                      btTypedConstraint** constraints, int num_constraints, const btContactSolverInfo& info,
                      btIDebugDraw* debug, btDispatcher* dispatcher) override;
  void reset() override {
    iterative_.reset();
    direct_.reset();
  }
  btConstraintSolverType getSolverType() const override { return BT_SEQUENTIAL_IMPULSE_SOLVER; }

 private:
  SoftRowSolver iterative_;
  SoftDirectSolver direct_;
};

}  // namespace bm::physics
