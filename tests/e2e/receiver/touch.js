// A person's hand on the page: presses, drags and wheel turns on the video become the car's
// "touch" and "scroll" messages, in fractions of the picture as it is shown (letterboxed).

// The rectangle the picture takes inside the element, which scales it to fit.
function pictureRect(video) {
    const box = video.getBoundingClientRect();
    const scale = Math.min(box.width / (video.videoWidth || box.width),
                           box.height / (video.videoHeight || box.height));
    const width = (video.videoWidth || box.width) * scale;
    const height = (video.videoHeight || box.height) * scale;
    return {left: box.left + (box.width - width) / 2, top: box.top + (box.height - height) / 2, width, height};
}

// Where an event falls in the picture, held to its edges.
function fractionOf(video, event) {
    const rect = pictureRect(video);
    const clamp = (value) => Math.min(1, Math.max(0, value));
    return {x: clamp((event.clientX - rect.left) / rect.width), y: clamp((event.clientY - rect.top) / rect.height)};
}

function inside(video, event) {
    const rect = pictureRect(video);
    return event.clientX >= rect.left && event.clientX <= rect.left + rect.width
        && event.clientY >= rect.top && event.clientY <= rect.top + rect.height;
}

// Sends through `send` (an object onto the channel) what the hand does on `video`.
export function followHand(video, send) {
    let held = null; // the pointer that is down
    const touch = (t, event) => send({touch: {t, ...fractionOf(video, event)}});
    video.style.touchAction = 'none';
    video.addEventListener('pointerdown', (event) => {
        if (held === null && inside(video, event)) {
            held = event.pointerId;
            video.setPointerCapture(event.pointerId);
            touch('down', event);
        }
    });
    video.addEventListener('pointermove', (event) => {
        if (event.pointerId === held) {
            touch('move', event);
        }
    });
    for (const [type, kind] of [['pointerup', 'up'], ['pointercancel', 'cancel']]) {
        video.addEventListener(type, (event) => {
            if (event.pointerId === held) {
                held = null;
                touch(kind, event);
            }
        });
    }
    video.addEventListener('wheel', (event) => {
        event.preventDefault();
        const {height} = pictureRect(video);
        if (height > 0) {
            // A wheel turned down moves the content up, which the program takes as negative.
            send({scroll: {dx: -event.deltaX / height, dy: -event.deltaY / height}});
        }
    }, {passive: false});
}
