// The fixed labels of the receiver's verification, the very bytes of src/TolvoKit/Labels.h.
export const labels = {
    rendezvous: 'tolvo/display/rendezvous/v1',
    proofKey: 'tolvo/display/proofkey/v1',
    proofPrefix: 'tolvo/display/proof/v1',
    checkNumber: 'tolvo/display/code/v1',
};
