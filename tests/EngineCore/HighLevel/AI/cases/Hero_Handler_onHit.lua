function Hero.onHit ( damage )
    this.health ( this.health ( ) - damage )
    for key, value in { probe.kHalf } do
        probe.trace ( this.health ( ), key, value )
    end
    return missing.field
end
