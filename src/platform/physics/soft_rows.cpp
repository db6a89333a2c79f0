#include "platform/physics/internal/soft_rows.h"

#include <algorithm>

namespace bm::physics {

SoftStep SoftStepOf(float k, float d, float h) {
  k = std::max(k, 0.0f);
  d = std::max(d, 0.0f);
  float s = d + h * k;
  if (!(s > 0) || !(h > 0)) return {};
  return {k / s, 1.0f / (h * s), false};
}

namespace {

/// The most rows (estimated: six a joint, three for each of four points a contact) solved directly.
constexpr int kDirectRows = 240;

// J M⁻¹ Jᵀ of one row, from what the solver keeps of it.
btScalar EffectiveInverseMass(const btSolverConstraint& r, const btSolverBody& a, const btSolverBody& b) {
  btScalar k = r.m_contactNormal1.dot(a.internalGetInvMass() * r.m_contactNormal1) +
               r.m_relpos1CrossNormal.dot(r.m_angularComponentA);
  k += r.m_contactNormal2.dot(b.internalGetInvMass() * r.m_contactNormal2) +
       r.m_relpos2CrossNormal.dot(r.m_angularComponentB);
  return k;
}

}  // namespace

void SoftenRows(btConstraintArray& rows, const btAlignedObjectArray<btSolverBody>& bodies) {
  for (int i = 0; i < rows.size(); ++i) {
    btSolverConstraint& r = rows[i];
    if (!(r.m_cfm < 0)) continue;
    btScalar gamma = -r.m_cfm;
    r.m_cfm = 0;
    if (r.m_jacDiagABInv == 0) continue;  // a row that moves nothing
    btScalar k = EffectiveInverseMass(r, bodies[r.m_solverBodyIdA], bodies[r.m_solverBodyIdB]);
    if (!(k + gamma > 0)) continue;
    // Bullet's right-hand side is (target − J v) × its own diagonal; keep the velocity error, change the
    // diagonal.
    btScalar velocity_error = r.m_rhs / r.m_jacDiagABInv;
    btScalar diagonal = 1 / (k + gamma);
    r.m_rhs = velocity_error * diagonal;
    r.m_jacDiagABInv = diagonal;
    r.m_cfm = gamma * diagonal;
  }
}

void SoftDirectSolver::AddSoftness() {
  for (int i = 0; i < m_allConstraintPtrArray.size() && i < m_A.rows(); ++i) {
    const btSolverConstraint& r = *m_allConstraintPtrArray[i];
    if (r.m_cfm > 0 && r.m_jacDiagABInv != 0) m_A.setElem(i, i, m_A(i, i) + r.m_cfm / r.m_jacDiagABInv);
  }
}

void SoftDirectSolver::createMLCPFast(const btContactSolverInfo& info) {
  btMLCPSolver::createMLCPFast(info);
  AddSoftness();
}

void SoftDirectSolver::createMLCP(const btContactSolverInfo& info) {
  btMLCPSolver::createMLCP(info);
  AddSoftness();
}

btScalar IslandSolver::solveGroup(btCollisionObject** bodies, int num_bodies, btPersistentManifold** manifolds,
                                  int num_manifolds, btTypedConstraint** constraints, int num_constraints,
                                  const btContactSolverInfo& info, btIDebugDraw* debug, btDispatcher* dispatcher) {
  // A dense solve grows with the cube of the rows: large islands stay with the iterations.
  int rows = num_constraints * 6 + num_manifolds * 4 * 3;
  if (num_constraints > 0 && rows <= kDirectRows)
    return direct_.solveGroup(bodies, num_bodies, manifolds, num_manifolds, constraints, num_constraints, info, debug,
                              dispatcher);
  return iterative_.solveGroup(bodies, num_bodies, manifolds, num_manifolds, constraints, num_constraints, info, debug,
                               dispatcher);
}

}  // namespace bm::physics
