"""Closed forms of a joint's spring row in the step, in numpy.

Along the axis a body of mass m on a static end, with the joint's rows called n times a step of
h seconds, moves by these updates: the step adds the gravity g along the axis to the velocity,
each call of a spring k (rest distance 0) adds h k d to it, d the distance the body will have
after the step at the current velocity (minus the body's position x plus h v), and the step
then moves the body by h v. The updates are a linear map of (x, v) a step.

  joint_rigs.py period K H N     prints the period of the spring's oscillation (g 0), in seconds,
                                 then the continuous one, 2 pi / sqrt(N K)
  joint_rigs.py settle K H N G C prints the distance d = -x at which a body hung from the spring
                                 under gravity -G rests (the map's fixed point), with a damping
                                 row C after each spring call: v times exp(-h C)
"""
import sys

import numpy as np


def step_map(k, h, n, g, c=0.0):
    """The map (x, v) -> A (x, v) + b of one step."""
    a = np.eye(2)
    b = np.array([0.0, -g * h])
    # Gravity first.
    state_a, state_b = a.copy(), b.copy()
    for _ in range(n):
        # v += h k (-(x + h v))
        row = np.array([[1.0, 0.0], [-h * k, 1.0 - h * h * k]])
        damping = np.diag([1.0, np.exp(-h * c)])
        state_a, state_b = damping @ row @ state_a, damping @ row @ state_b
    move = np.array([[1.0, h], [0.0, 1.0]])
    return move @ state_a, move @ state_b


command = sys.argv[1]
k, h, n = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
if command == "period":
    a, _ = step_map(k, h, n, 0.0)
    angle = np.abs(np.angle(np.linalg.eigvals(a)[0]))
    print("%.9f %.9f" % (2.0 * np.pi / angle * h, 2.0 * np.pi / np.sqrt(n * k)))
elif command == "settle":
    a, b = step_map(k, h, n, float(sys.argv[5]), float(sys.argv[6]))
    fixed = np.linalg.solve(np.eye(2) - a, b)
    print("%.9f" % -fixed[0])
