// Finds the pitch of the sound a page receives: the strongest frequency that an analyser sees
// in the stream, and how strong it is.

export class PitchMeter {
    constructor(stream) {
        this.context = new AudioContext({sampleRate: 48000});
        this.analyser = this.context.createAnalyser();
        this.analyser.fftSize = 16384; // bins of 2.9 Hz
        this.analyser.smoothingTimeConstant = 0;
        this.context.createMediaStreamSource(stream).connect(this.analyser);
        this.bins = new Float32Array(this.analyser.frequencyBinCount);
    }

    close() {
        this.context.close();
    }

    // {hertz, decibels, running}; hertz is null while nothing is heard.
    reading() {
        this.analyser.getFloatFrequencyData(this.bins);
        let best = 1; // above the constant part
        for (let bin = 2; bin < this.bins.length; ++bin) {
            if (this.bins[bin] > this.bins[best]) {
                best = bin;
            }
        }
        const heard = Number.isFinite(this.bins[best]);
        return {
            hertz: heard ? (best * this.context.sampleRate) / this.analyser.fftSize : null,
            decibels: heard ? this.bins[best] : null,
            running: this.context.state === 'running',
        };
    }
}
