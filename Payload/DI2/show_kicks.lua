-- Dead Island 2: keeps the player's legs visible while a kick plays, so kicks can be aimed in VR.
local api = uevr.api

local function find_mesh(pawn)
    if pawn == nil then return nil end
    local ok, mesh = pcall(function() return pawn.Mesh end)
    if ok then return mesh end
    return nil
end

uevr.sdk.callbacks.on_pre_engine_tick(function(engine, delta)
    local pawn = api:get_local_pawn(0)
    local mesh = find_mesh(pawn)
    if mesh == nil then return end
    local kicking = false
    pcall(function() kicking = pawn:IsPlayingRootMotion() end)
    pcall(function() mesh:SetOwnerNoSee(not kicking) end)
end)
