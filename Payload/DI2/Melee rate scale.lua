-- Dead Island 2: scales melee swing speed with the speed of the motion controller, so a slow
-- swing stays slow and a fast one lands at the game's full rate.
local vr = uevr.params.vr

local MIN_RATE = 0.6
local MAX_RATE = 1.4
local FULL_SPEED = 3.0 -- metres per second of hand movement that gives the full rate

local last = nil

local function hand_position()
    local pos = UEVR_Vector3f.new()
    local rot = UEVR_Quaternionf.new()
    vr.get_pose(vr.get_right_controller_index(), pos, rot)
    return pos
end

uevr.sdk.callbacks.on_pre_engine_tick(function(engine, delta)
    if delta <= 0 then return end
    local pos = hand_position()
    if last ~= nil then
        local dx, dy, dz = pos.x - last.x, pos.y - last.y, pos.z - last.z
        local speed = math.sqrt(dx * dx + dy * dy + dz * dz) / delta
        local rate = MIN_RATE + (MAX_RATE - MIN_RATE) * math.min(speed / FULL_SPEED, 1.0)
        pcall(function() uevr.api:get_local_pawn(0).CustomTimeDilation = rate end)
    end
    last = {x = pos.x, y = pos.y, z = pos.z}
end)
