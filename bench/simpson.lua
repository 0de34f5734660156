-- The adaptive Simpson's rule of integ_a_simpson, for bench/run_simpson.sh:
-- the same stack of intervals (seven parallel stacks, so that a push makes
-- no table), the same formulas in the same order, the same acceptance test
-- and pass count, over [0, 1] at a tolerance of 1e-12.
-- Usage: lua5.4 simpson.lua CALLS exp|product
local exp, abs = math.exp, math.abs
local calls = tonumber(arg[1])
local f
if arg[2] == "exp" then
  f = function(x) return exp(x) end
else
  f = function(x) return exp(x) * x + 1 end
end

local A, FA, FM, FB, H, TOL, S = {}, {}, {}, {}, {}, {}, {}
local evaluations = 0

local function integrate(low, high, tolerance, max_passes)
  local h = (high - low) / 2
  local m = low + h
  local fl, fh, fm = f(low), f(high), f(m)
  evaluations = evaluations + 3
  local top = 1
  A[1], FA[1], FM[1], FB[1], H[1], TOL[1], S[1] =
    low, fl, fm, fh, h, tolerance, ((4 * fm + fl) + fh) * h / 3
  local passes, total = 0, 0
  repeat
    passes = passes + 1
    local a, fa, fmid, fb, hh, tol, s = A[top], FA[top], FM[top], FB[top], H[top], TOL[top], S[top]
    top = top - 1
    local h2 = hh / 2
    local f1 = f(a + h2)
    local f3 = f(3 * h2 + a)
    evaluations = evaluations + 2
    local SL = ((4 * f1 + fa) + fmid) * h2 / 3
    local SR = ((4 * f3 + fmid) + fb) * h2 / 3
    local S2 = SL + SR
    if abs(S2 - s) <= tol then
      total = (total + S2) + (S2 - s) / 15
    else
      local half = tol / 2
      top = top + 1
      A[top], FA[top], FM[top], FB[top], H[top], TOL[top], S[top] = a, fa, f1, fmid, h2, half, SL
      -- The right half goes on top, so it is refined first.
      top = top + 1
      A[top], FA[top], FM[top], FB[top], H[top], TOL[top], S[top] =
        a + hh, fmid, f3, fb, h2, half, SR
    end
  until top == 0 or passes >= max_passes
  assert(passes < max_passes, "Iteration count error")
  return total, passes
end

if calls == 0 then return end
local total, passes
for _ = 1, calls do total, passes = integrate(0, 1, 1e-12, 100000) end
print(string.format("%.16g after %d passes a call, %d evaluations in all",
  total, passes, evaluations))
