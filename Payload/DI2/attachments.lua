-- Dead Island 2: attaches the held weapon to the right motion controller while a weapon is out.
local api = uevr.api
local vr = uevr.params.vr

local last_weapon = nil

uevr.sdk.callbacks.on_pre_engine_tick(function(engine, delta)
    local pawn = api:get_local_pawn(0)
    if pawn == nil then return end
    local weapon = nil
    pcall(function() weapon = pawn:GetCurrentWeapon() end)
    if weapon == last_weapon then return end
    last_weapon = weapon
    if weapon == nil then return end
    pcall(function()
        local state = uevr.uobject_hook.get_or_add_motion_controller_state(weapon.RootComponent)
        state:set_hand(1)
        state:set_permanent(true)
    end)
end)
