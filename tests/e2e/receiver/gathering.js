// Resolves once the peer has gathered every local candidate: the exchanges here carry no trickle,
// so every candidate goes with the description.
export function gatheringComplete(peer) {
    if (peer.iceGatheringState === 'complete') {
        return Promise.resolve();
    }
    return new Promise((resolve) => {
        peer.addEventListener('icegatheringstatechange', () => {
            if (peer.iceGatheringState === 'complete') {
                resolve();
            }
        });
    });
}
